// Asset archives: packer and reader round trips, the look-up rules, tokens, damaged archives.
// SPDX-License-Identifier: MIT
#include "kit/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/assets.h"
#include "kit/archive_format.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "tools/common/archive_writer.h"
#include "tests/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, so a missing
// archive shows up as a size or content mismatch rather than an error.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes in binary and truncates, so the same path can be written again with shorter contents. The
// tests do this with image.pack across the damage cases.
void WriteAll(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    WriteAll(path, Bytes(text.begin(), text.end()));
}

// Creates every prefix that ends at a slash, then the whole path. For "image/BGM" it runs
// mkdir("image") and then mkdir("image/BGM"). Errors from folders that already exist are ignored,
// so calling it twice is harmless. The last pass uses substr(0, npos), which is the full path.
void MakeFolders(const std::string& path) {
    std::string sofar;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        sofar = path.substr(0, slash);
        mkdir(sofar.c_str(), 0755);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

// What the game gets for an asset path: the served bytes as text, or "<none>".
std::string Asset(const char* gamePath) {
    // Goes through the game's own asset read, so each case checks what the game would be served,
    // not what the archive reader alone returns.
    std::vector<unsigned char> bytes;
    if (!ReadAssetFile(gamePath, &bytes)) return "<none>";
    return std::string(bytes.begin(), bytes.end());
}

// The same string is given to the game as its archive key in SetUp and turned into the packer's
// key in Options. Archives packed with default options therefore open without further setup.
const char kTestKey[] = "testkey";

// Each test runs inside its own temporary folder with the game reset, the test key set and archive
// extension "pack". An archive named image.pack therefore stands for the folder "image" next to
// it.
class ArchiveTest : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override {
        ResetGame();
        dir.Enter();
        SetArchiveKey(kTestKey);
        SetArchiveExtension("pack");
    }
    // Leaves the temporary folder so the next test starts from where this one began.
    void TearDown() override { dir.Leave(); }

    // Defaults are version 4 with compression. The random-tree test shows that compression only
    // shows up in versions 2 and above.
    static PackOptions Options(int version = 4, bool compress = true) {
        PackOptions o;
        o.version = version;
        o.compress = compress;
        o.key = archive::MakeKey(kTestKey);
        return o;
    }
    // ASSERT_TRUE inside a void helper returns only from the helper, not from the calling test. A
    // failed pack is reported with the packer's reason, and the test then goes on to fail at its
    // later checks.
    static void Pack(const std::string& folder, const std::string& archivePath,
                     const PackOptions& options = Options()) {
        std::string why;
        ASSERT_TRUE(PackFolder(folder, archivePath, options, nullptr, &why)) << why;
    }
};

// ---- key and names ----

TEST_F(ArchiveTest, KeyStringsRepeatToTwelveBytes) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // The key string is repeated to fill 12 bytes and cut when longer. "abcde" becomes
    // "abcdeabcdeab". An empty string and a null pointer both give the fill byte in every
    // position. A one-byte string therefore differs from the empty one.
    const Case cases[] = {
        {"wqoj", "wqojwqojwqoj", true},
        {"abcde", "abcdeabcdeab", true},
        {"abcdefghijklXYZ", "abcdefghijkl", true},  // cut to 12
        {"", nullptr, true},                        // both take the fill byte
        {"wqoj", "wqok", false},
        {"a", "", false},
    };
    for (const Case& c : cases) {
        // MakeKey is called with a null pointer in one case, so it must accept nullptr as well as
        // strings.
        archive::Key a = archive::MakeKey(c.a), b = archive::MakeKey(c.b);
        EXPECT_EQ(std::memcmp(a.bytes, b.bytes, 12) == 0, c.same) << c.a;
    }
    archive::Key alt = archive::AlternativeKey();
    // The alternative key is one byte repeated in all twelve positions.
    for (uint8_t byte : alt.bytes) EXPECT_EQ(byte, alt.bytes[0]);
}

TEST_F(ArchiveTest, NameFormsByCodePage) {
    struct Case {
        std::string name;
        uint32_t codePage;
        std::string upper;  // before padding
        uint32_t units;
    };
    // The units are the byte length divided by 4, plus one, so at least one zero byte always
    // follows the name. "abc" gives 0 + 1 = 1, "abcd" gives 1 + 1 = 2, and the 9-byte "bgm01.Mp3"
    // gives 2 + 1 = 3. Only ASCII letters that are not the second byte of a two-byte character are
    // raised to upper case.
    const Case cases[] = {
        {"abcd", 65001, "ABCD", 2},  // exactly 4 bytes: L = 2, four zero bytes follow
        {"abc", 65001, "ABC", 1},
        {"bgm01.Mp3", 65001, "BGM01.MP3", 3},
        {"\x81"
         "a"
         "b",
         932,
         "\x81"
         "aB",
         1},  // a two-byte character stays as it is
        {"\xA0"
         "ab",
         932,
         "\xA0"
         "AB",
         1},  // 0xA0 begins nothing in the default rule
        {"\xA0"
         "ab",
         936,
         "\xA0"
         "aB",
         1},  // but does under 936, 949 and 950
        {"\xA0"
         "ab",
         949,
         "\xA0"
         "aB",
         1},
        {"\xA0"
         "ab",
         950,
         "\xA0"
         "aB",
         1},
        {"\xE3"
         "ab",
         932,
         "\xE3"
         "aB",
         1},
    };
    for (const Case& c : cases) {
        archive::NameForm form = archive::MakeNameForm(c.name, c.codePage);
        EXPECT_EQ(form.units, c.units) << c.name;
        // The expected form is the upper-cased name padded with zero bytes to 4 × units. For
        // "abcd" that is "ABCD" followed by four zero bytes.
        std::string padded = c.upper;
        padded.resize(4 * c.units, '\0');
        EXPECT_EQ(form.upper, padded) << c.name;
        // The parity is the 16-bit wrapping sum of the upper-cased bytes. Padding adds only zeros,
        // so it is summed over the unpadded text.
        uint16_t parity = 0;
        for (unsigned char ch : c.upper) parity = uint16_t(parity + ch);
        EXPECT_EQ(form.parity, parity) << c.name;
    }
}

TEST_F(ArchiveTest, ShiftJisTrailBackslashIsPartOfTheName) {
    struct Case {
        std::string path;
        uint32_t codePage;
        std::vector<std::string> parts;
    };
    // Slash and backslash both separate, and empty parts are dropped, as "a\\\\b\\" shows. A
    // backslash right after a lead byte belongs to that character. In these cases code pages 65001
    // and 0 keep such pairs together as 932 does. Only 936 treats 0xA0 as a lead byte. A lone lead
    // byte at the end stays a one-byte part.
    const Case cases[] = {
        {"BGM\\BGM01.mp3", 65001, {"BGM", "BGM01.mp3"}},
        {"\x83\x5C.txt", 932, {"\x83\x5C.txt"}},            // "ソ.txt"
        {"dir\\\x95\x5C\\x", 0, {"dir", "\x95\x5C", "x"}},  // "表" as a folder
        {"\x83\x5C\x83\x5C/x", 65001, {"\x83\x5C\x83\x5C", "x"}},
        {"a/\x83/b", 932, {"a", "\x83", "b"}},  // "/" is never a second byte
        {"\xA0\\x", 932, {"\xA0", "x"}},        // 0xA0 begins nothing under Shift-JIS
        {"\xA0\\x", 936, {"\xA0\\x"}},          // but does under 936
        {"a\\\\b\\", 932, {"a", "b"}},
        {"\x83", 932, {"\x83"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(archive::SplitArchivePath(c.path, c.codePage), c.parts) << c.path;
        // Expected true exactly when a backslash really splits the path: no '/' in it, and more
        // than one part comes out.
        EXPECT_EQ(archive::HasSeparatingBackslash(c.path, c.codePage),
                  c.path.find('/') == std::string::npos && c.parts.size() != 1)
            << c.path;
    }
    // "a\\" splits into one part, yet its trailing backslash still counts as separating, so the
    // formula above cannot express this case.
    EXPECT_TRUE(archive::HasSeparatingBackslash("a\\", 932));

    // The packer takes such names in every version, and the reader finds them by either slash.
    MakeFolders("src/\x95\x5C");
    WriteText("src/\x83\x5C.txt", "so");
    WriteText("src/\x95\x5C/\x83\x5C\x83\x5C", "soso");
    // Every archive version from 0 up to kNewestVersion is packed and read back with the same
    // tree.
    for (int version = 0; version <= archive::kNewestVersion; ++version) {
        Pack("src", "sjis.pack", Options(version));
        ArchiveImage image;
        std::string why;
        ASSERT_TRUE(OpenArchiveImage("sjis.pack", archive::MakeKey(kTestKey), &image, &why)) << why;
        for (const char* path :
             {"\x83\x5C.txt", "\x95\x5C\\\x83\x5C\x83\x5C", "\x95\x5C/\x83\x5C\x83\x5C"}) {
            ArchiveEntry entry;
            ASSERT_TRUE(FindArchiveEntry(image, path, &entry)) << "version " << version;
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(ReadArchiveEntry(image, entry, &bytes, &why)) << why;
            // The first path is 2 + 4 = 6 bytes and holds "so". The others are 2 + 1 + 4 = 7 bytes
            // and hold "soso", which is how the length picks the expected size.
            EXPECT_EQ(bytes.size(), std::strlen(path) == 6 ? 2u : 4u) << path;  // "so", "soso"
        }
    }
}

TEST_F(ArchiveTest, PackerRefusesNamesTheLookUpCannotTellApart) {
    struct Case {
        std::vector<std::string> files;
        bool packs;
    };
    // Names that differ only in ASCII case, or that hold a backslash not protected by a lead byte,
    // must make the packer fail. A backslash or letter that is a second byte is part of the name
    // and does not clash.
    const Case cases[] = {
        {{"a.txt", "b.txt"}, true},
        {{"a.txt", "A.TXT"}, false},  // the look-up ignores ASCII case
        {{"x\\y"}, false},            // a backslash the look-up would split at
        {{"\x83\x5C"}, true},
        {{"\x83\x5C",
          "\x83\x5C"
          "a"},
         true},
        {{"\x83"
          "a",
          "\x83"
          "A"},
         true},  // a second byte is no letter to fold
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own source folder and archive, so files from one case cannot cause a
        // clash in another.
        std::string folder = "case" + std::to_string(n++);
        MakeFolders(folder);
        for (const std::string& f : c.files) WriteText(folder + "/" + f, f);
        std::string why;
        EXPECT_EQ(PackFolder(folder, folder + ".pack", Options(), nullptr, &why), c.packs)
            << c.files[0] << " " << why;
    }
}

TEST_F(ArchiveTest, DuplicateEntriesAreFound) {
    auto entry = [](const std::string& name, bool folder) {
        ArchiveEntry e;
        e.name = name;
        e.attributes = folder ? archive::kAttributeDirectory : archive::kAttributeArchive;
        return e;
    };
    using List = std::vector<std::pair<std::string, ArchiveEntry>>;
    struct Case {
        const char* what;
        List entries;
        std::string duplicate;
    };
    // Entries are keyed by their full path, so the same leaf under two folders is no clash. The
    // result is the path of the later entry of a clashing pair. A file and a folder clash when
    // spelled alike, but not when they differ only by case. Second bytes under code page 932 are
    // not folded.
    const Case cases[] = {
        {"unique", {{"a", entry("a", false)}, {"b", entry("b", false)}}, ""},
        {"same name twice", {{"a", entry("a", false)}, {"a", entry("a", false)}}, "a"},
        {"case only", {{"a", entry("a", false)}, {"A", entry("A", false)}}, "A"},
        {"file and folder of one spelling",
         {{"a", entry("a", true)}, {"a", entry("a", false)}},
         "a"},
        {"file and folder by case", {{"a", entry("a", true)}, {"A", entry("A", false)}}, ""},
        {"same name in two folders",
         {{"d", entry("d", true)}, {"d/x", entry("x", false)}, {"x", entry("x", false)}},
         ""},
        {"inside a folder",
         {{"d", entry("d", true)}, {"d/x", entry("x", false)}, {"d/X", entry("X", false)}},
         "d/X"},
        {"Shift-JIS second bytes are not folded",
         {{"\x83"
           "a",
           entry("\x83"
                 "a",
                 false)},
          {"\x83"
           "A",
           entry("\x83"
                 "A",
                 false)}},
         ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstDuplicateEntry(c.entries, 932), c.duplicate) << c.what;
}

TEST_F(ArchiveTest, OpeningSaysWhenTheKeyIsTheCause) {
    MakeFolders("src");
    WriteText("src/a", "a");
    struct Case {
        const char* packedWith;
        const char* openedWith;
        const char* says;  // empty: it opens
    };
    // The key repeats to 12 bytes, so "wqoj" and "wqojx" give "wqojwqojwqoj" and "wqojxwqojxwq".
    // These agree in their first four bytes only, so the start of the header reads correctly and
    // the later offsets do not.
    const Case cases[] = {
        {"wqoj", "wqoj", ""},
        {"wqab", "wqoj", "the key does not match"},   // the magic agrees, the version does not
        {"wqoj", "wqojx", "the key does not match"},  // the header agrees, its offsets do not
        {"secret", "wqoj", "not an archive, or packed with another key"},
    };
    for (const Case& c : cases) {
        PackOptions o = Options();
        o.key = archive::MakeKey(c.packedWith);
        Pack("src", "k.pack", o);
        ArchiveImage image;
        std::string why;
        bool opened = OpenArchiveImage("k.pack", archive::MakeKey(c.openedWith), &image, &why);
        // An empty expected message means the open must succeed.
        EXPECT_EQ(opened, *c.says == 0) << c.packedWith << " / " << c.openedWith;
        if (!opened) {
            // rfind(…, 0) == 0 checks that the reason begins with the expected words, so the
            // reader may add detail after them.
            EXPECT_EQ(why.rfind(c.says, 0), 0u) << why;
        }
    }
    // A file that was never an archive gets exactly the generic message, with nothing added.
    WriteText("text.txt", "hello, this is no archive at all");
    ArchiveImage image;
    std::string why;
    EXPECT_FALSE(OpenArchiveImage("text.txt", archive::MakeKey("wqoj"), &image, &why));
    EXPECT_EQ(why, "not an archive, or packed with another key");
}

// ---- decoding ----

TEST_F(ArchiveTest, TokensDecode) {
    const uint8_t E = 0x41;
    // Builds a block in this layout: 4 bytes of decoded size, 4 bytes of block size (the 9 header
    // bytes plus the tokens), the escape byte at offset 8, then the tokens.
    auto block = [&](uint32_t size, Bytes tokens) {
        Bytes b(9, 0);
        archive::Put32(b.data(), size);
        archive::Put32(b.data() + 4, uint32_t(9 + tokens.size()));
        b[8] = E;
        b.insert(b.end(), tokens.begin(), tokens.end());
        return b;
    };
    // Code byte for a back-reference: length 4 + (c >> 3), c & 3 distance bytes - 1.
    auto code = [&](uint32_t c) { return uint8_t(c < E ? c : c + 1); };
    struct Case {
        const char* what;
        uint32_t size;
        Bytes tokens;
        bool ok;
        std::string out;
    };
    // The distance is stored minus one. A distance byte of 0 copies from 1 back, so "x" plus a
    // 6-byte copy gives seven x's. In "code above E", 12 << 3 = 96 is above 0x41 and becomes 97.
    // Its length of 16 after "pq" makes 18 bytes. With code(4), the extra byte of 1 turns the
    // 4-byte copy into 36, which after one 'z' makes 37.
    const Case cases[] = {
        {"literals", 3, {'x', 'y', 'z'}, true, "xyz"},
        {"E, E is one E", 1, {E, E}, true, "A"},
        {"distance 1, length 6", 7, {'x', E, code(2 << 3), 0}, true, "xxxxxxx"},
        {"distance 2, length 4", 6, {'a', 'b', E, code(0), 1}, true, "ababab"},
        {"code above E", 18, {'p', 'q', E, code(12 << 3), 1}, true, "pqpqpqpqpqpqpqpqpq"},
        {"extended length", 37, {'z', E, code(4), 1, 0}, true, std::string(37, 'z')},
        {"two distance bytes", 2 + 4 + 300,
         [&] {
             Bytes t(300, '.');
             t.insert(t.begin(), {'a', 'b'});
             // code(1) takes two distance bytes, least significant first: 45 + 256 = 301, plus one
             // gives 302. From the end of "ab" and 300 dots, that reaches back to the 'a', so the
             // four copied bytes are "ab..".
             t.insert(t.end(), {E, code(1), 45, 1});  // distance 302
             return t;
         }(),
         true, "ab" + std::string(300, '.') + "ab.."},
        {"before the start", 4, {E, code(0), 0}, false, ""},
        {"beyond the size", 3, {'x', E, code(0), 0}, false, ""},
        {"short of the size", 9, {'x', E, code(0), 0}, false, ""},
        {"cut after E", 1, {'x', E}, false, ""},
        {"cut in the distance", 6, {'x', E, code(1), 0}, false, ""},
        {"cut before the extra length", 6, {'x', E, code(4)}, false, ""},
        {"distance field of 4 bytes", 5, {'x', E, code(3), 0, 0, 0, 0}, false, ""},
    };
    for (const Case& c : cases) {
        Bytes b = block(c.size, c.tokens);
        Bytes out;
        bool ok = DecodeArchiveBlock(b.data(), b.size(), c.size, &out);
        ASSERT_EQ(ok, c.ok) << c.what;
        if (ok) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.out) << c.what;
        }
    }
    // The caller's expected size must equal the size in the block header, and fewer bytes than the
    // 9-byte header are refused before any token is read.
    Bytes b = block(3, {'x', 'y', 'z'});
    Bytes out;
    EXPECT_FALSE(DecodeArchiveBlock(b.data(), b.size(), 4, &out)) << "header and entry disagree";
    EXPECT_FALSE(DecodeArchiveBlock(b.data(), 8, 3, &out)) << "shorter than its header";
}

TEST_F(ArchiveTest, CompressorRoundTripsAndPays) {
    // The fixed seed makes the "noise" data the same on every run.
    std::mt19937 rng(3);
    struct Case {
        const char* what;
        std::function<uint8_t(size_t)> byte;
        size_t size;
        bool shrinks;
    };
    // Every case must round trip. Only the compressible ones must also come out under a quarter of
    // their size. Noise and a single byte are only required to decode back. In "far repeat", the
    // second half repeats the first from 70000 bytes back, a distance beyond what two distance
    // bytes hold.
    const Case cases[] = {
        {"zeros", [](size_t) { return uint8_t(0); }, 100000, true},
        {"text", [](size_t i) { return uint8_t("block breaking "[i % 15]); }, 50000, true},
        {"every byte value", [](size_t i) { return uint8_t(i); }, 70000, true},
        {"noise", [&](size_t) { return uint8_t(rng()); }, 30000, false},
        {"one byte", [](size_t) { return uint8_t(7); }, 1, false},
        {"far repeat",
         [&](size_t i) { return uint8_t(i < 70000 ? (i * 131) >> 3 : ((i - 70000) * 131) >> 3); },
         140000, true},
    };
    for (const Case& c : cases) {
        Bytes data(c.size);
        for (size_t i = 0; i < c.size; ++i) data[i] = c.byte(i);
        Bytes packed = CompressArchiveBlock(data.data(), data.size());
        Bytes out;
        ASSERT_TRUE(DecodeArchiveBlock(packed.data(), packed.size(), uint32_t(data.size()), &out))
            << c.what;
        EXPECT_EQ(out, data) << c.what;
        if (c.shrinks) {
            EXPECT_LT(packed.size(), data.size() / 4) << c.what;
        }
    }
}

// ---- packing and reading back ----

// A random folder tree: names with mixed case, empty files, text-like and noisy data.
std::map<std::string, Bytes> MakeTree(const std::string& root, std::mt19937& rng) {
    // The map keys are slash-joined paths relative to the root, and the map holds only files.
    // Sibling names end in their loop index, and the seven stems differ apart from case. Siblings
    // therefore never clash in a way the packer would refuse.
    std::map<std::string, Bytes> files;
    const char* names[] = {"BGM", "mse", "Cards", "a", "abcd", "Long Name.dat", "x.PNG"};
    std::function<void(const std::string&, const std::string&, int)> fill =
        [&](const std::string& host, const std::string& rel, int depth) {
            mkdir(host.c_str(), 0755);
            // Each folder gets one to five entries, so no folder is left empty. A folder is chosen
            // one time in four, at depths below 3.
            int count = 1 + int(rng() % 5);
            for (int k = 0; k < count; ++k) {
                std::string name = std::string(names[rng() % 7]) + std::to_string(k);
                std::string h = host + "/" + name, r = rel.empty() ? name : rel + "/" + name;
                if (depth < 3 && rng() % 4 == 0) {
                    fill(h, r, depth + 1);
                    continue;
                }
                // About a third of the files are 0 to 39 bytes long, so empty files occur. The
                // others are up to 40000 bytes.
                size_t size = rng() % 3 == 0 ? rng() % 40 : rng() % 40000;
                Bytes data(size);
                bool noisy = rng() % 2;
                for (size_t i = 0; i < size; ++i)
                    data[i] =
                        noisy ? uint8_t(rng()) : uint8_t("Miltvan "[(i / 3) % 8] + (i % 97 == 0));
                WriteAll(h, data);
                files[r] = data;
            }
        };
    fill(root, "", 0);
    std::string text;
    // A root file that is well above a quarter compressible, so each tree has at least one file
    // the compressor can shrink.
    for (int i = 0; i < 200; ++i) text += "block " + std::to_string(i % 17) + "\n";
    files["readme.txt"] = Bytes(text.begin(), text.end());
    WriteAll(root + "/readme.txt", files["readme.txt"]);
    return files;
}

TEST_F(ArchiveTest, RandomTreesRoundTripInEveryVersion) {
    // One generator feeds all ten trees, so each version and compression pair packs a different
    // tree.
    std::mt19937 rng(11);
    for (int version = 0; version <= 4; ++version)
        for (int compress = 0; compress <= 1; ++compress) {
            std::string name = "tree" + std::to_string(version) + std::to_string(compress);
            std::map<std::string, Bytes> files = MakeTree("src_" + name, rng);
            Pack("src_" + name, name + ".pack", Options(version, compress));

            ArchiveImage image;
            std::string why;
            ASSERT_TRUE(OpenArchiveImage(name + ".pack", archive::MakeKey(kTestKey), &image, &why))
                << why;
            // The archive must report the version it was packed with.
            EXPECT_EQ(image.version, version);
            std::vector<std::pair<std::string, ArchiveEntry>> listed;
            ASSERT_TRUE(ListArchive(image, &listed, &why)) << why;
            size_t listedFiles = 0, compressed = 0;
            for (const auto& e : listed) {
                // Folder entries are listed too, and they are skipped before the listed files are
                // counted.
                if (e.second.IsDirectory()) continue;
                ++listedFiles;
                compressed += e.second.IsCompressed();
                ASSERT_TRUE(files.count(e.first)) << e.first;
            }
            // Each listed file is in the tree, and the counts match, so the archive holds exactly
            // the tree's files.
            EXPECT_EQ(listedFiles, files.size());
            // Compressed entries must appear only when compression is asked for and the version is
            // 2 or above. Otherwise none may appear.
            if (compress && version >= 2) {
                EXPECT_GT(compressed, 0u);
            } else {
                EXPECT_EQ(compressed, 0u);
            }

            for (const auto& f : files) {
                // The archive's base name stands for a folder, joined with a backslash to the
                // slash-joined relative path, so one path mixes both separators.
                std::string gamePath = name + "\\" + f.first;
                std::vector<unsigned char> bytes;
                // A result of 1 means the file was found and read from an archive.
                ASSERT_EQ(ArchiveLookup(gamePath, &bytes), 1) << gamePath;
                EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), f.second) << gamePath;
            }
        }
}

TEST_F(ArchiveTest, LookUpRules) {
    MakeFolders("src/BGM");
    MakeFolders("src/MSE");
    WriteText("src/BGM/BGM01.mp3", "packed music");
    WriteText("src/MSE/SE002.wav", "packed sound");
    WriteText("src/abcd", "four");
    // Packed as image.pack, so it stands for the folder "image", whose plain files are written
    // next.
    Pack("src", "image.pack");
    // Plain files under the same names.
    MakeFolders("image/BGM");
    MakeFolders("image/MSE");
    WriteText("image/BGM/BGM01.mp3", "plain music");
    WriteText("image/MSE/SE001.wav", "plain sound");
    WriteText("loose.txt", "loose");
    // A longer prefix with an archive of its own never wins over the shorter one.
    MakeFolders("src2");
    WriteText("src2/BGM01.mp3", "inner archive");
    // image/BGM.pack lies inside the folder that image.pack already stands for.
    Pack("src2", "image/BGM.pack");

    struct Case {
        const char* path;
        const char* served;
    };
    // Once an archive covers the folder, a name missing from it gives nothing, even where a plain
    // file exists. A name is matched only as a whole: "abc" does not find "abcd", and a file
    // cannot be used as a folder. "." and ".." parts are resolved before the look-up.
    const Case cases[] = {
        {"image\\BGM\\BGM01.mp3", "packed music"},  // the archive wins over the plain file
        {"image\\MSE\\SE001.wav", "<none>"},  // not in the archive: the plain file is not tried
        {"image\\bgm\\bgm01.MP3", "packed music"},  // names ignore ASCII case
        {"image/MSE/se002.WAV", "packed sound"},
        {"image\\abcd", "four"},
        {"image\\ABCD", "four"},
        {"image\\abc", "<none>"},
        {"image\\BGM", "<none>"},  // a folder is not a file
        {"image\\BGM\\..\\MSE\\.\\SE002.wav", "packed sound"},
        {"loose.txt", "loose"},  // no folder, no archive
        {"image\\BGM\\BGM01.mp3\\x", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Asset(c.path), c.served) << c.path;
}

TEST_F(ArchiveTest, KeysExtensionsAndSharing) {
    MakeFolders("src");
    WriteText("src/a.txt", "from the archive");
    MakeFolders("image");
    WriteText("image/a.txt", "plain");

    PackOptions other = Options();
    other.key = archive::MakeKey("another key");
    Pack("src", "image.pack", other);
    // The archive opens with neither the set key nor the alternative one, so the game falls back
    // to the plain folder.
    EXPECT_EQ(Asset("image\\a.txt"), "plain") << "a wrong key makes it no archive";

    PackOptions alternative = Options();
    alternative.key = archive::AlternativeKey();
    Pack("src", "image.pack", alternative);
    EXPECT_EQ(Asset("image\\a.txt"), "from the archive") << "the alternative key is tried second";
    // Even with no key set, the alternative key still opens the archive.
    SetArchiveKey(nullptr);
    EXPECT_EQ(Asset("image\\a.txt"), "from the archive");

    Pack("src", "image.pack", Options());
    SetArchiveKey(kTestKey);
    EXPECT_EQ(Asset("image\\a.txt"), "from the archive");
    // Only one archive has been opened, and a second read by the same name does not open another.
    EXPECT_EQ(OpenArchiveCount(), 1);
    EXPECT_EQ(Asset("image\\a.txt"), "from the archive");
    EXPECT_EQ(OpenArchiveCount(), 1) << "opened again by the same name, the archive is shared";

    // With the extension "pack", a file ending in .DXA is not looked at.
    std::rename("image.pack", "image.DXA");
    EXPECT_EQ(Asset("image\\a.txt"), "plain") << "the archive is gone";
    SetArchiveExtension("");
    EXPECT_EQ(Asset("image\\a.txt"), "from the archive") << "no extension set: DXA";
    // A 64-character extension is refused and leaves none set, so the .DXA file is found again. A
    // 63-character one is accepted, and no archive has that extension.
    SetArchiveExtension(std::string(64, 'x').c_str());
    EXPECT_EQ(Asset("image\\a.txt"), "from the archive") << "a too long extension clears it";
    SetArchiveExtension(std::string(63, 'x').c_str());
    EXPECT_EQ(Asset("image\\a.txt"), "plain");
}

TEST_F(ArchiveTest, RewrittenArchiveIsReadAfresh) {
    MakeFolders("src");
    WriteText("src/a.txt", "first");
    Pack("src", "image.pack");
    EXPECT_EQ(Asset("image\\a.txt"), "first");
    // The new contents are longer. The read must serve them, not those of the archive opened
    // before.
    WriteText("src/a.txt", "second, longer");
    Pack("src", "image.pack");
    EXPECT_EQ(Asset("image\\a.txt"), "second, longer");
}

TEST_F(ArchiveTest, OnlyFoldersInsideTheGameFolderAreArchives) {
    MakeFolders("game/image");
    MakeFolders("src");
    MakeFolders("src/image");
    WriteText("src/image/a.txt", "from above");
    Pack("src", "game.pack");
    WriteText("game/image/a.txt", "plain");
    // From inside "game", "image\\a.txt" looks for an archive only within the current folder.
    // game.pack one level up does not count.
    ASSERT_EQ(chdir("game"), 0);
    EXPECT_EQ(Asset("image\\a.txt"), "plain") << "game.pack lies outside the game folder";
    ASSERT_EQ(chdir(".."), 0);
    // From the parent, game.pack stands for "game", so the same file comes from the archive.
    EXPECT_EQ(Asset("game\\image\\a.txt"), "from above");
}

TEST_F(ArchiveTest, ManyArchivesStayWithinTheLimit) {
    MakeFolders("src");
    WriteText("src/x.txt", "x");
    Pack("src", "one.pack");
    // The same archive bytes are copied under kMaxOpenArchives + 3 names, so every copy serves
    // "x".
    Bytes archiveBytes = ReadAll("one.pack");
    const int count = kMaxOpenArchives + 3;
    for (int i = 0; i < count; ++i) WriteAll("a" + std::to_string(i) + ".pack", archiveBytes);
    for (int i = 0; i < count; ++i) {
        std::string path = "a" + std::to_string(i) + "\\x.txt";
        ASSERT_EQ(Asset(path.c_str()), "x") << path;
        // Opening more archives than the limit must close others, never exceed it.
        ASSERT_LE(OpenArchiveCount(), kMaxOpenArchives);
    }
    // a0 was closed along the way and must open again on demand.
    EXPECT_EQ(Asset("a0\\x.txt"), "x") << "closed archives open again";
}

// What LoadAssets loaded: every picture with its size, every sound and model, by path.
std::vector<std::string> LoadedAssets() {
    std::vector<std::string> out;
    for (const auto& i : fake::K().images)
        out.push_back(i.second.path + " " + std::to_string(i.second.cell) + " " +
                      std::to_string(i.second.width) + "x" + std::to_string(i.second.height));
    for (const auto& s : fake::K().soundsLoaded) out.push_back("sound " + s.second);
    for (const auto& m : fake::K().models) out.push_back("model " + m.second);
    // Sorted so that the comparison does not depend on the order of loading or of the kit's
    // containers.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ArchiveTest, TheGameLoadsTheSameFromImagePack) {
    const std::string image = std::string(MILTVAN_GAME_DIR) + "/image";
    // Skips rather than fails when the built game folder holds no assets.
    if (CountFiles(image) <= 0) GTEST_SKIP() << "the built game has no assets yet";
    ASSERT_EQ(chdir(MILTVAN_GAME_DIR), 0);
    SetArchiveKey(MILTVAN_ARCHIVE_KEY);
    LoadAssets();
    std::vector<std::string> fromFolder = LoadedAssets();
    // Back in the temporary folder, which has no "image" folder, so the second load can only come
    // from image.pack.
    dir.Enter();

    ResetGame();
    PackOptions options;
    options.key = archive::MakeKey(MILTVAN_ARCHIVE_KEY);
    // Default PackOptions are used here, apart from the game's key.
    Pack(image, "image.pack", options);
    SetArchiveKey(MILTVAN_ARCHIVE_KEY);
    SetArchiveExtension("pack");
    LoadAssets();  // no image folder here: everything comes from the archive
    std::vector<std::string> fromArchive = LoadedAssets();
    // More than 100 assets, so two empty lists cannot pass as equal.
    EXPECT_GT(fromFolder.size(), 100u);
    EXPECT_EQ(fromArchive, fromFolder);
}

// ---- damaged archives ----

// The descrambled bytes of an archive, to damage and scramble again.
struct Plain {
    Bytes b;
    // Reads and writes little-endian 32-bit header fields at byte offsets in the descrambled
    // image. Offset 4 is the head block size, 8 is where file data starts, 12 is the head offset,
    // and 16 and 20 place the file and directory tables relative to the head.
    uint32_t Field(size_t at) const { return archive::Read32(b.data() + at); }
    void Set(size_t at, uint32_t v) { archive::Put32(b.data() + at, v); }
    uint32_t HeadOffset() const { return Field(12); }
    uint32_t FileTable() const { return HeadOffset() + Field(16); }
    uint32_t DirTable() const { return HeadOffset() + Field(20); }
};

TEST_F(ArchiveTest, DamagedArchivesAreRefused) {
    MakeFolders("src/sub");
    Bytes music(20000);
    for (size_t i = 0; i < music.size(); ++i) music[i] = uint8_t("abcabd"[i % 6] + i / 1000);
    WriteAll("src/sub/music.mp3", music);
    Pack("src", "good.pack");
    const archive::Key key = archive::MakeKey(kTestKey);
    Plain good{ReadAll("good.pack")};
    // Scrambling the file from offset 0 with the same key restores the plain bytes, and scrambling
    // again restores the file. The damage cases rely on both steps.
    archive::Scramble(key, 0, good.b.data(), good.b.size());
    // The one file entry of sub/ is the second entry of the file table (after "sub" itself).
    const size_t fileEntry = good.FileTable() + archive::kFileEntrySize;
    // The absolute position of the music's stored block. Its own header gives the decoded size at
    // +0, the block size at +4 and the escape at +8.
    const size_t data = good.Field(8) + good.Field(fileEntry + 32);
    // The damage cases below need a compressed block to tamper with.
    ASSERT_NE(good.Field(fileEntry + 40), archive::kNotCompressed) << "the music compresses";

    struct Case {
        const char* what;
        std::function<void(Plain&)> damage;
        int lookup;  // 0: not an archive (the plain file is used), -1: the file fails to open
    };
    // Damage to the archive header makes it no archive (0). Damage to tables, entries or the
    // stored block lets the archive open but makes the read of this one file fail (-1). The "huge"
    // case sets the entry and the block header alike, so only the size itself is refused.
    const Case cases[] = {
        {"the magic", [](Plain& p) { p.b[1] = 'Y'; }, 0},
        {"version 5", [](Plain& p) { p.b[2] = 5; }, 0},
        {"head block past the end", [](Plain& p) { p.Set(4, p.Field(4) + 1); }, 0},
        {"head offset past the end", [](Plain& p) { p.Set(12, 0xFFFFFFF0u); }, 0},
        {"file table outside the head", [](Plain& p) { p.Set(16, 0x7FFFFFFFu); }, 0},
        {"directory table outside the head", [](Plain& p) { p.Set(20, p.Field(4) - 8); }, 0},
        {"root lists too many entries", [](Plain& p) { p.Set(p.DirTable() + 8, 0x10000000u); }, -1},
        {"root's first entry outside", [](Plain& p) { p.Set(p.DirTable() + 12, 0xFFFFFFF0u); }, -1},
        {"name offset outside", [&](Plain& p) { p.Set(fileEntry, 0xFFFFFF00u); }, -1},
        {"name length outside",
         [&](Plain& p) {
             archive::Put16(p.b.data() + p.HeadOffset() + p.Field(fileEntry), 0xFFFF);
         },
         -1},
        {"folder entry outside the directory table",
         [&](Plain& p) { p.Set(p.FileTable() + 32, 0x7FFFFFF0u); }, -1},
        {"data outside the file", [&](Plain& p) { p.Set(fileEntry + 32, 0xFFFFFF00u); }, -1},
        {"stored size past the end", [&](Plain& p) { p.Set(fileEntry + 40, 0x7FFFFFFFu); }, -1},
        {"size after decoding too small", [&](Plain& p) { p.Set(fileEntry + 36, 100); }, -1},
        {"size after decoding huge",
         [&](Plain& p) {
             p.Set(fileEntry + 36, 0xFFFFFFFFu);
             p.Set(data, 0xFFFFFFFFu);
         },
         -1},
        {"block size beyond the stored data", [&](Plain& p) { p.Set(data + 4, 0xFFFF); }, -1},
        {"back-reference before the start",
         [&](Plain& p) {
             // The first token is a literal; make it an escape with a far distance.
             const uint8_t escape = p.b[data + 8];
             // c = 2 keeps the length at 4 and asks for three distance bytes. Three 0xFF bytes put
             // the distance far before the single byte of output.
             const uint8_t c = 2;  // three distance bytes
             p.b[data + 9] = escape;
             p.b[data + 10] = uint8_t(c < escape ? c : c + 1);
             p.b[data + 11] = p.b[data + 12] = p.b[data + 13] = 0xFF;
         },
         -1},
        {"a file cut short", [](Plain& p) { p.b.resize(p.b.size() - 1); }, 0},
    };
    MakeFolders("image/sub");
    // A plain copy under the same path, which the game would use whenever the archive is not taken
    // as one.
    WriteText("image/sub/music.mp3", "plain");
    for (const Case& c : cases) {
        Plain damaged = good;
        c.damage(damaged);
        archive::Scramble(key, 0, damaged.b.data(), damaged.b.size());
        WriteAll("image.pack", damaged.b);
        ResetArchives();  // the file changed within the clock's resolution
        // The key and extension are set again after the archive state is reset.
        SetArchiveKey(kTestKey);
        SetArchiveExtension("pack");
        std::vector<unsigned char> bytes;
        int result = ArchiveLookup("image\\sub\\music.mp3", &bytes);
        EXPECT_EQ(result, c.lookup) << c.what;
        if (result == 1) {
            EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), music) << c.what;
        }
    }

    // Every cut of the file, and random damage anywhere, is refused or read, never overrun.
    std::mt19937 rng(5);
    Bytes scrambled = ReadAll("good.pack");
    // The step makes about 300 cuts, starting from an empty file. A shortened archive must never
    // serve the file.
    for (size_t cut = 0; cut < scrambled.size(); cut += 1 + scrambled.size() / 300) {
        WriteAll("image.pack", Bytes(scrambled.begin(), scrambled.begin() + long(cut)));
        std::vector<unsigned char> bytes;
        EXPECT_NE(ArchiveLookup("image\\sub\\music.mp3", &bytes), 1) << "cut at " << cut;
    }
    for (int round = 0; round < 300; ++round) {
        Plain damaged = good;
        // Each chosen byte is XORed with a value from 1 to 255, so it always changes, unless two
        // of the four picks land on the same byte.
        for (int k = 0; k < 4; ++k) damaged.b[rng() % damaged.b.size()] ^= uint8_t(1 + rng() % 255);
        archive::Scramble(key, 0, damaged.b.data(), damaged.b.size());
        WriteAll("image.pack", damaged.b);
        std::vector<unsigned char> bytes;
        // Results are ignored: the look-up, opening and listing must only end, with or without an
        // error.
        ArchiveLookup("image\\sub\\music.mp3", &bytes);
        ArchiveImage image;
        std::vector<std::pair<std::string, ArchiveEntry>> listed;
        if (OpenArchiveImage("image.pack", key, &image, nullptr))
            ListArchive(image, &listed, nullptr);
    }
}

TEST_F(ArchiveTest, LoopingDirectoriesEndTheListing) {
    MakeFolders("src/sub");
    WriteText("src/sub/x", "x");
    Pack("src", "loop.pack");
    const archive::Key key = archive::MakeKey(kTestKey);
    Plain p{ReadAll("loop.pack")};
    archive::Scramble(key, 0, p.b.data(), p.b.size());
    // The first file-table entry is the folder "sub". Pointing its directory at offset 0 makes it
    // contain the root, so walking the tree would never end.
    p.Set(p.FileTable() + 32, 0);  // "sub" now names the root as its directory
    archive::Scramble(key, 0, p.b.data(), p.b.size());
    WriteAll("loop.pack", p.b);
    ArchiveImage image;
    // The header and tables are still in range, so opening succeeds, and the loop is only found
    // while listing.
    ASSERT_TRUE(OpenArchiveImage("loop.pack", key, &image, nullptr));
    std::vector<std::pair<std::string, ArchiveEntry>> listed;
    std::string why;
    EXPECT_FALSE(ListArchive(image, &listed, &why));
    // The listing stops with a reason about depth instead of recursing without end.
    EXPECT_NE(why.find("deep"), std::string::npos) << why;
}

}  // namespace
