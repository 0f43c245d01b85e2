#!/usr/bin/env python3
"""Writes small valid inputs for the fuzz targets: one folder per seed set
under the folder given, a few files each. Standard library only."""

import io
import os
import shutil
import struct
import sys
import zipfile
import zlib


def archive(entries, flag_utf8=False):
    """A ZIP archive of (name, data, method) entries."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2008, 8, 8, 20, 8, 0))
            info.compress_type = method
            if flag_utf8:
                info.flag_bits |= 0x800
            z.writestr(info, data)
    return out.getvalue()


def zip_seeds():
    picture = bytes(((i * 7) ^ (i >> 5)) & 0xFF for i in range(600))
    return {
        "skin.zip": archive([("main.bmp", picture, zipfile.ZIP_DEFLATED),
                             ("Scrollbar.bmp", b"scroll", zipfile.ZIP_STORED)]),
        "channel.zip": archive([("channel.xml", b"<?xml version=\"1.0\"?><channels><c id=\"1\"/></channels>",
                                 zipfile.ZIP_DEFLATED)]),
        "utf8-name.zip": archive([("\u76ae.bmp", b"x", zipfile.ZIP_STORED)], flag_utf8=True),
        "empty.zip": archive([]),
    }


def payload(register, files):
    name = lambda n: n.encode("ascii").ljust(260, b"\0")[:260]
    out = struct.pack("<I", len(files)) + name(register)
    for i, (n, data) in enumerate(files):
        times = (128000000000000000 + i, 128000000000000001 + i, 128000000000000002 + i)
        out += struct.pack("<IQQQII", i, *times, 0, len(data)) + name(n)
    for _, data in files:
        out += data
    return out


def payload_seeds():
    return {
        "two-files": payload("VEXAPlayer.ocx", [("vexafilter.dll", b"MZ filter"), ("VEXAPlayer.ocx", b"MZ control")]),
        "no-register": payload("", [("a.txt", b"text")]),
        "empty-file": payload("", [("a.txt", b"text"), ("empty.dat", b"")]),
    }


def inflate_seeds():
    text = b"".join(b"line %d of the installer's data file\n" % i for i in range(200))
    with_dict = zlib.compressobj(zdict=b"installer data file")
    return {
        "level9": zlib.compress(text, 9),
        "level1": zlib.compress(text, 1),
        "stored": zlib.compress(text[:300], 0),
        "empty": zlib.compress(b""),
        "payload": zlib.compress(payload("", [("a.txt", b"text")]), 9),
        "dictionary": with_dict.compress(text[:200]) + with_dict.flush(),
    }


def lines(*fields):
    return "\n".join(fields).encode("utf-8")


def service_rules_seeds():
    # local version, two item versions, savepath, name, id, picture URL, file text
    return {
        "update": lines("1.0.0.1", "1.0.0.2", "1.0.0.9", "tv\\data\\", "vexabox.exe", "3",
                        "http://127.0.0.1/pic/tile1.jpg?v=2",
                        "<?xml version=\"1.0\"?>\n<!--2.1.0.5-->\n<update><item/></update>"),
        "range": lines("", "1.0.0.0", "", "", "a.dll", "", "tile.png", "VL:1.0.0.0\r\nVH:1.9.9.9\r\n"),
        "unsafe": lines("9", "", "x", "..\\", "con.txt", "/x", "http://h/a/b/", "<!-->"),
    }


def click_request_seeds():
    return {
        "tile": lines("127.0.0.1", "http://127.0.0.1/vexa/tile?id=3"),
        "key": lines("10.0.0.255", "vexaplayer"),
        "injection": lines("1.2.3.4", "a b\r\nHost: other\r\n"),
    }


def utf16(text):
    return text.encode("utf-16-le")


def command_line_seeds():
    return {
        "replace": utf16("\"C:\\vexabox\\update\\vexabox.exe\" -c:\"C:\\vexabox\\vexabox.exe\""),
        "delete": utf16("vexabox.exe -d:\"C:\\old\\x.tmp\" -d:\"D:\\\u76f4\u64ad.tmp\" -c:\"c\""),
        "open": utf16("x -d:\"has -c:\"inner\" -c:"),
    }


def install_folder_seeds():
    # flags, program file, desktop folder, browser cache folder, picked folder
    return {
        "setup": utf16("\u0003\nD:\\Tools\\vexabox.exe\nC:\\Users\\me\\Desktop\nC:\\Cache\nD:\\Apps"),
        "desktop": utf16("\u0001\nC:\\Users\\me\\Desktop\\vexabox.exe\nC:\\Users\\me\\Desktop\nC:\\Cache\nE:\\"),
        "network": utf16("\u0003\n\\\\server\\share\\vexabox.exe\nC:\\D\n\nC:\\Temp\\Rar$EX01"),
    }


def xml_seeds():
    return {
        "update.xml": b"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--1.0.0.1-->\n<update>\n"
                      b"<item><vn>1.0.0.2</vn><name>vexabox.exe</name><id>1</id>"
                      b"<url>http://127.0.0.1/vexabox/vexabox.exe</url><savepath></savepath>"
                      b"<param></param><size>1024</size><autorun>0</autorun></item>\n</update>\n",
        "content.xml": "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--3-->\n<content>"
                       "<tile id=\"1\" name=\"\u76f4\u64ad\u7535\u89c6\" image=\"http://h/a.jpg\" link=\"x\"/>"
                       "</content>\n".encode("utf-8"),
        "rss.xml": b"<rss version=\"2.0\"><channel><title>t &amp; &#x4e2d;&#20013;</title>"
                   b"<item><title><![CDATA[a < b]]></title><pubDate>Sat, 09 Aug 2008 20:08:00 +0800</pubDate>"
                   b"</item></channel></rss>",
        "misc.xml": b"<?xml version='1.0'?><!DOCTYPE r><r a='1' b=\"&lt;&quot;\">\r\n<e/>text<!-- c --></r>",
    }


def opml_seeds():
    return {
        "vexabox.opml": b"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--1.0.0.3-->\n<opml version=\"1.0\">\n"
                        b"<head><title>VEXA</title><clickcountip>127.0.0.1</clickcountip></head>\n<body>\n"
                        b"<outline title=\"News\" text=\"News\" type=\"rss\" xmlUrl=\"http://127.0.0.1/rss/news.xml\""
                        b" htmlUrl=\"http://127.0.0.1/news\" refreshminute=\"15\"/>\n"
                        b"<outline title=\"Group\"><outline xmlUrl=\"http://h/a.xml\" refreshminute=\"x\"/>"
                        b"<outline xmlUrl=\"http://h/b.xml\"/></outline>\n</body>\n</opml>\n",
        "no-head.opml": b"<opml><body><outline xmlUrl=\"u\" refreshminute=\"1\"/></body></opml>",
        "empty-body.opml": b"<opml><head><clickcountip>12345678901234567890</clickcountip></head><body/></opml>",
    }


def rss_seeds():
    return {
        "feed.rss": "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                    "<title>\u65b0\u95fb</title><link>http://h/</link><description>d</description>"
                    "<lastBuildDate>Tue, 09 Dec 2008 08:00:00 +0800</lastBuildDate><generator>g</generator>"
                    "<language>zh-cn</language><ttl>15</ttl>"
                    "<image><url>http://h/logo.png</url><title>t</title><link>http://h/</link>"
                    "<width>88</width><height>31</height></image>"
                    "<item><title>A</title><link>http://h/a</link><description>text</description>"
                    "<author>x</author><pubDate>Sun, 07 Dec 2008 14:13:25 GMT</pubDate><guid>1</guid>"
                    "<displaytime>20</displaytime><image>http://h/a.jpg</image>"
                    "<endDate>Wed, 31 Dec 2008 23:59:59 GMT</endDate></item>"
                    "<item></item><item><title></title><pubDate>Mon, 09 Dec</pubDate></item>"
                    "</channel></rss>\n".encode("utf-8"),
        "atom.xml": b"<feed><entry/></feed>",
        "other-first.rss": b"<rss><head/><channel><item><title>t</title></item></channel></rss>",
    }


def poped_seeds():
    keys = ["%032x" % (i * 0x9E3779B97F4A7C15 % (1 << 128)) for i in range(1, 6)]
    record = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<ids>\n"
    record += "".join("    <id>%s</id>\n" % k for k in keys) + "</ids>\n"
    return {
        "poped.xml": record.encode("ascii"),
        "long-entries.xml": ("<ids><id>%s</id><id>%s</id><other>x</other><id/></ids>"
                             % ("a" * 40, "\u00e9" * 20)).encode("utf-8"),
        "wrong-root.xml": b"<rss><id>1</id></rss>",
    }


CHANNEL_FILE = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--2008.08.08-->\n<channels>\n"
                "<nullchatroom>http://127.0.0.1/chat/lobby.html</nullchatroom>\n"
                "<item><name>\u4e2d\u592e\u4e00\u53f0</name><id>1</id><imageurl>http://127.0.0.1/p/1.jpg?v=2</imageurl>"
                "<playid>cctv1</playid><listurl>http://127.0.0.1/list/1.html</listurl>"
                "<chatroomurl>http://127.0.0.1/chat/1.html</chatroomurl></item>\n"
                "<item><name>B</name><name>B2</name><other>x</other><id/></item>\n"
                "<item/>\n<item>text only</item>\n</channels>\n").encode("utf-8")


def channel_xml_seeds():
    return {
        "channel.xml": CHANNEL_FILE,
        "item-first.xml": b"<channels><item><name>lost</name></item><item><playid>p</playid></item></channels>",
        "empty-chat.xml": b"<channels><nullchatroom/><item><id>1</id></item></channels>",
        "no-child.xml": b"<!--1--><channels>text</channels>",
        "wrong-root.xml": b"<channel><item/></channel>",
    }


def channel_package_seeds():
    return {
        "channel.zip": archive([("channel.xml", CHANNEL_FILE, zipfile.ZIP_DEFLATED)]),
        "stored.zip": archive([("readme.txt", b"r", zipfile.ZIP_STORED),
                               ("channel.xml", b"<channels><x/><item><id>1</id></item></channels>",
                                zipfile.ZIP_STORED)]),
        "no-channel-file.zip": archive([("Channel.XML", b"<channels/>", zipfile.ZIP_STORED)]),
        "broken.zip": archive([("channel.xml", b"<channels><item>", zipfile.ZIP_DEFLATED)]),
    }


def gmt_time_seeds():
    return {
        "zone": b"Tue, 09 Dec 2008 08:00:00 +0800",
        "gmt": b"Sun, 07 Dec 2008 14:13:25 GMT",
        "short": b"Mon, 09 Dec",
        "spaces": b"Wed,   31    Dec   2008    23:59:59",
        "bad-day": b"Tue, 32 Dec 2008 08:00:00 GMT",
        "bad-month": b"Tue, 09 December 2008 08:00:00 GMT",
        "long": b"Thu, 01 Jan 2099 00:00:00 GMT and something after the zone",
        "minutes": b"30",
    }


def mjpeg_part(boundary, body, headers=b"Content-Type: image/jpeg\r\n", eol=b"\r\n"):
    return b"--" + boundary + eol + headers + eol + body + eol


def mjpeg_stream_seeds():
    # Content-Type value, control bytes (frame cap, read sizes), body
    frame = b"\xff\xd8\xff\xe0 frame \r\n--fram\r\n\xff\xd9"
    small = b"\xff\xd8\xff\xd9"
    sized = b"Content-Type: image/jpeg\r\nContent-Length: %d\r\n" % len(frame)
    return {
        "length-parts": b"multipart/x-mixed-replace; boundary=frame\n\x02\x05\x11\n"
                        + mjpeg_part(b"frame", frame, sized) + mjpeg_part(b"frame", frame, sized)
                        + b"--frame--\r\n",
        "scan-parts-lf": b"multipart/x-mixed-replace;boundary=\"b d\"\n\x02\x00\n"
                         + mjpeg_part(b"b d", frame, b"", b"\n") + mjpeg_part(b"b d", small, b"", b"\n")
                         + b"--b d--",
        "preamble-and-dashes": b"Multipart/X-Mixed-Replace; BOUNDARY=--myboundary\n\x03\x20\n"
                               b"junk --myboundary\r\nmore\r\n"
                               + mjpeg_part(b"myboundary", small) + mjpeg_part(b"myboundary", frame)
                               + b"--myboundary--",
        "mixed-and-gap": b"multipart/x-mixed-replace; boundary=\"x\"\n\x01\x00\x03\n"
                         b"--x \t\r\ncontent-length: 4\nX-Other: 1\r\n\n" + small
                         + b"\n\r\n--x\nContent-Type: image/jpg; q=1\r\n\r\n" + frame + b"\n--x--",
        "not-jpeg": b"multipart/x-mixed-replace; boundary=frame\n\x02\n"
                    + mjpeg_part(b"frame", b"GIF89a", b"Content-Type: image/gif\r\n"),
        "over-cap": b"multipart/x-mixed-replace; boundary=frame\n\x01\x40\n"
                    + mjpeg_part(b"frame", b"\xff\xd8" + b"\x00" * 100, b""),
    }


def live_channels_seeds():
    return {
        "demo": "# VEXA live channels: play id, state, channel number\n"
                "vexa-news\tlive\t101\nvexa-sports@640x480\tlive\t102\n"
                "vexa-weather-offair\toffair\t106\nvexa-world-area\tarea\t107\n".encode(),
        "spaces-crlf-bom": b"\xef\xbb\xbf# list\r\n\r\nA  live 1\r\nb offair 2",
        "utf8-and-escapes": "\u65b0\u95fb live 3\n../x%2F?#@ live 4\n".encode(),
        "duplicate": b"cam live 1\nCAM offair 2\n",
    }


SEED_SETS = {
    "zip_reader": zip_seeds,
    "payload": payload_seeds,
    "inflate": inflate_seeds,
    "service_rules": service_rules_seeds,
    "click_request": click_request_seeds,
    "command_line": command_line_seeds,
    "install_folder": install_folder_seeds,
    "xml": xml_seeds,
    "opml": opml_seeds,
    "rss": rss_seeds,
    "poped": poped_seeds,
    "gmt_time": gmt_time_seeds,
    "channel_xml": channel_xml_seeds,
    "channel_package": channel_package_seeds,
    "mjpeg_stream": mjpeg_stream_seeds,
    "live_channels": live_channels_seeds,
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py OUTPUT_FOLDER")
    root = sys.argv[1]
    for name, make in SEED_SETS.items():
        folder = os.path.join(root, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for file_name, data in make().items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
