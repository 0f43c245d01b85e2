// The subscription list reader on arbitrary bytes, from memory and from a
// file, against a model walked over the gate's own document: it loads
// exactly the lists the model accepts, holds one subscription per element
// below "body" (children first) with the attributes each one carries, never
// an address that outgrows its field, and the schedule's timer ids it feeds
// stay apart.
#include "feeds/FeedRules.h"
#include "feeds/OpmlXml.h"
#include "framework/XmlGate.h"
#include "fuzz/FuzzCheck.h"

#include <tinyxml.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace vexa::fuzz {
namespace {

const char kNotXml[] = "load xml error,maybe file is not XML format!";

bool WriteWorkFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string Attribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

// The model: what the list must hold, read from the document with a plain
// recursion (the gate bounds its depth) instead of the reader's stack.
struct Model {
    bool loads = false;
    std::vector<OpmlOutline> outlines;
    std::string address;

    void Walk(const TiXmlElement* first) {
        for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
            Walk(e->FirstChildElement());
            OpmlOutline outline;
            outline.title = Attribute(*e, "title");
            outline.text = Attribute(*e, "text");
            outline.type = Attribute(*e, "type");
            outline.xmlUrl = Attribute(*e, "xmlUrl");
            outline.htmlUrl = Attribute(*e, "htmlUrl");
            outline.refreshminute = Attribute(*e, "refreshminute");
            outlines.push_back(outline);
        }
    }

    explicit Model(const TiXmlElement& root) {
        if (root.ValueStr() != "opml") return;
        const TiXmlElement* element = root.FirstChildElement();
        if (!element) return;
        if (element->ValueStr() == "head") {
            for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
                if (c->ValueStr() != "clickcountip" || !c->FirstChild()) continue;
                const std::string text = c->FirstChild()->Value();
                address = text.size() <= 19 ? text : "";
            }
            element = element->NextSiblingElement();
        }
        if (!element || element->ValueStr() != "body") return;
        loads = true;
        Walk(element->FirstChildElement());
    }
};

bool SameOutline(const OpmlOutline& a, const OpmlOutline& b) {
    return a.title == b.title && a.text == b.text && a.type == b.type && a.xmlUrl == b.xmlUrl &&
           a.htmlUrl == b.htmlUrl && a.refreshminute == b.refreshminute;
}

}  // namespace

std::string CheckOpmlXml(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    COpmlXml list;
    list.SetDefaultNodeNames();
    const bool loaded = list.LoadXmlBytes(bytes);
    if (list.ClickCountIp().size() >= COpmlXml::kClickCountIpField) return "the address outgrew its field";

    const std::string path = WorkPath("fuzz_vexabox.opml");
    if (WriteWorkFile(path, bytes)) {
        COpmlXml fromFile;
        fromFile.SetDefaultNodeNames();
        const bool loadedFile = fromFile.LoadXml(path.c_str());
        std::remove(path.c_str());
        if (loadedFile != loaded || fromFile.Outlines().size() != list.Outlines().size() ||
            fromFile.ClickCountIp() != list.ClickCountIp() || fromFile.GetError() != list.GetError())
            return "the file and its bytes load differently";
    }

    TiXmlDocument document;
    if (!LoadXmlBytes(document, bytes) || !document.RootElement()) {
        if (loaded || !list.Outlines().empty() || !list.ClickCountIp().empty()) return "read what the gate refuses";
        if (list.GetError() != kNotXml) return "a refused file without the not-XML text";
        return {};
    }
    const Model model(*document.RootElement());
    if (loaded != model.loads) return loaded ? "loaded a list without its body" : "refused a list with a body";
    if (!loaded) {
        if (!list.Outlines().empty()) return "subscriptions kept after a failed load";
        return {};
    }
    if (list.ClickCountIp() != model.address) return "the click-count address differs from the head's";
    if (list.Outlines().size() != model.outlines.size()) return "not one subscription per element below body";
    for (size_t i = 0; i < model.outlines.size(); ++i) {
        if (!SameOutline(list.Outlines()[i], model.outlines[i])) return "a subscription out of order or misread";
    }

    // The schedule made from the list: periods of at least a minute, timer
    // ids apart from each other and from the queue and save timers.
    std::set<unsigned> ids;
    for (size_t i = 0; i < list.Outlines().size(); ++i) {
        if (RefreshPeriodMs(list.Outlines()[i].refreshminute.c_str()) < 60000) return "a period under a minute";
        const unsigned id = FeedTimerId(i);
        if (id == kNoticeQueueTimer || id == kSaveRecordTimer || !ids.insert(id).second)
            return "a feed timer id used twice";
    }
    return {};
}

}  // namespace vexa::fuzz
