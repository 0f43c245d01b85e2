// The channel file reader on arbitrary bytes, against a model walked over
// the gate's own document: it reads exactly the files the model accepts,
// one channel per element after the reserved first one that has child
// nodes, each field the text of the last child of its name; a failure
// leaves nothing behind and one of the reader's texts (or none, for a root
// without child elements).
#include "framework/XmlGate.h"
#include "fuzz/FuzzCheck.h"
#include "player/ChannelXml.h"

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <vector>

namespace vexa::fuzz {
namespace {

struct ModelItem {
    std::string fields[6];
    bool present[6] = {};
};

// The field names in the order of ModelItem, and the item's member each
// one is kept in.
const struct {
    const char* name;
    std::unique_ptr<char[]> ChannelItem::*field;
} kFields[] = {
    {"name", &ChannelItem::name},       {"id", &ChannelItem::id},         {"imageurl", &ChannelItem::imageurl},
    {"playid", &ChannelItem::playid},   {"listurl", &ChannelItem::listurl}, {"chatroomurl", &ChannelItem::chatroomurl},
};

struct Model {
    enum { kNotXml, kWrongRoot, kNoChild, kRead } outcome = kNotXml;
    std::string chatRoom;
    std::vector<ModelItem> items;

    explicit Model(const std::string& text) {
        TiXmlDocument document;
        if (!LoadXmlBytes(document, text) || !document.RootElement()) return;
        const TiXmlElement& root = *document.RootElement();
        outcome = kWrongRoot;
        if (std::strcmp(root.Value(), "channels") != 0) return;
        outcome = kNoChild;
        const TiXmlElement* first = root.FirstChildElement();
        if (!first) return;
        outcome = kRead;
        if (std::strcmp(first->Value(), "nullchatroom") == 0 && first->FirstChild())
            chatRoom = first->FirstChild()->Value();
        for (const TiXmlElement* e = first->NextSiblingElement(); e; e = e->NextSiblingElement()) {
            if (!e->FirstChild()) continue;
            ModelItem item;
            for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
                if (!c->FirstChild()) continue;
                for (size_t f = 0; f < 6; ++f) {
                    if (std::strcmp(c->Value(), kFields[f].name) != 0) continue;
                    item.fields[f] = c->FirstChild()->Value();
                    item.present[f] = true;
                }
            }
            items.push_back(item);
        }
    }
};

bool IsEmpty(const CChannelXml& list) {
    return list.Count() == 0 && !list.ItemAt(0) && list.DefaultChatRoom().empty();
}

}  // namespace

std::string CheckChannelXml(const unsigned char* data, size_t size) {
    // The reader takes a C string: the text ends at the first zero byte.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = bytes.c_str();
    CChannelXml list;
    const bool parsed = list.Parse(bytes.c_str());
    const std::string& error = list.LastError();

    const Model model(text);
    if (!parsed) {
        if (!IsEmpty(list)) return "channels kept after a failed parse";
        if (!list.ListDocument().NoChildren()) return "a failed parse kept its document";
        if (error != kChannelTextMissing && error != kChannelNotXml && error != kChannelWrongRoot &&
            error != kChannelCopyFailed && !error.empty())
            return "a failure with a text of no reader's";
    }
    switch (model.outcome) {
    case Model::kNotXml:
        if (parsed || error != kChannelNotXml) return "a text the gate refuses was not refused as not XML";
        return {};
    case Model::kWrongRoot:
        if (parsed || error != kChannelWrongRoot) return "another root was not refused as the wrong root";
        return {};
    case Model::kNoChild:
        if (parsed || !error.empty()) return "a root without child elements did not fail silently";
        return {};
    case Model::kRead:
        break;
    }
    if (!parsed) return "refused a channel file the model reads";
    if (!error.empty()) return "a successful parse with an error text";
    if (list.DefaultChatRoom() != model.chatRoom) return "the default chat room differs from the model's";
    if (list.Count() != model.items.size()) return "not one channel per element with child nodes";
    if (list.ItemAt(list.Count())) return "an item past the end";
    for (size_t i = 0; i < list.Count(); ++i) {
        const ChannelItem* item = list.ItemAt(i);
        if (!item) return "a missing item inside the list";
        for (size_t f = 0; f < 6; ++f) {
            const char* value = (item->*kFields[f].field).get();
            if (!value != !model.items[i].present[f]) return "a field present in one and absent in the other";
            if (value && model.items[i].fields[f] != value) return "a field's text differs from the model's";
        }
    }

    // A second parse starts from nothing, and so does a null text.
    if (!list.Parse(bytes.c_str()) || list.Count() != model.items.size()) return "a second parse read differently";
    if (list.Parse(nullptr) || !IsEmpty(list) || list.LastError() != kChannelTextMissing)
        return "a null text did not empty the list with its text";
    return {};
}

}  // namespace vexa::fuzz
