// Tests of the ".mqo" model reader: good files read right, damaged files refused, never a crash.
// SPDX-License-Identifier: MIT
#include "kit/model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "tests/support.h"

namespace {

// Tests ParseModel against one good text model and many damaged copies of it, then tests LoadModel
// on files. Bytes turns a string into the byte vector ParseModel reads. kGoodModel is the base
// document, and Damaged derives each bad case by editing the first match of a fragment in it. The
// tests check the values read, that every refusal leaves the model empty, that every prefix cut
// before the end of the final Eof is refused, that random edits never produce an accepted face
// whose corner indexes past its object's vertices, and that LoadModel gives a positive result or
// -1.
std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A cube of six quads and a hidden triangle object, with the chunks a modeller writes around
// them that the reader must skip.
const char kGoodModel[] =
    "Metasequoia Document\r\n"
    "Format Text Ver 1.0\r\n"
    "\r\n"
    "Scene {\r\n"
    "\tpos 0.0000 0.0000 1500.0000\r\n"
    "\tamb 0.250 0.250 0.250\r\n"
    "\tdirlights 1 {\r\n"
    "\t\tlight {\r\n"
    "\t\t\tdir 0.408 0.408 0.816\r\n"
    "\t\t}\r\n"
    "\t}\r\n"
    "}\r\n"
    "Material 2 {\r\n"
    "\t\"red\" shader(3) col(1.000 0.000 0.000 1.000) dif(0.800) amb(0.600) power(5.00)\r\n"
    "\t\"glass\" col(0.200 0.400 2.000 0.500)\r\n"
    "}\r\n"
    "Object \"cube\" {\r\n"
    "\tdepth 0\r\n"
    "\tscale 1.000000 1.000000 1.000000\r\n"
    "\tvisible 15\r\n"
    "\tvertexattr {\r\n"
    "\t\tuid {\r\n"
    "\t\t\t1\r\n"
    "\t\t}\r\n"
    "\t}\r\n"
    "\tvertex 8 {\r\n"
    "\t\t-100.0000 100.0000 100.0000\r\n"
    "\t\t100.0000 100.0000 100.0000\r\n"
    "\t\t-100.0000 -100.0000 100.0000\r\n"
    "\t\t100.0000 -100.0000 100.0000\r\n"
    "\t\t-100.0000 100.0000 -100.0000\r\n"
    "\t\t100.0000 100.0000 -100.0000\r\n"
    "\t\t-100.0000 -100.0000 -100.0000\r\n"
    "\t\t1e2 -1.0E2 -100\r\n"
    "\t}\r\n"
    "\tface 6 {\r\n"
    "\t\t4 V(0 2 3 1) M(0) UV(0.00000 0.00000 0.00000 1.00000 1.00000 1.00000 1.00000 0.00000)\r\n"
    "\t\t4 V(1 3 7 5) M(1)\r\n"
    "\t\t4 V(5 7 6 4) M(0)\r\n"
    "\t\t4 V(4 6 2 0) M(-1)\r\n"
    "\t\t4 V(4 0 1 5) M(0)\r\n"
    "\t\t4 V(2 6 7 3)\r\n"
    "\t}\r\n"
    "}\r\n"
    "Object \"hidden\" {\r\n"
    "\tvisible 0\r\n"
    "\tvertex 5 {\r\n"
    "\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t1 1 0\r\n\t\t0 1 0\r\n\t\t0 2 0\r\n"
    "\t}\r\n"
    "\tface 3 {\r\n"
    "\t\t3 V(0 1 2) M(1)\r\n"
    "\t\t2 V(0 1)\r\n"
    "\t\t5 V(0 1 2 3 4) M(0) COL(1 2 3 4 5)\r\n"
    "\t}\r\n"
    "}\r\n"
    "Eof\r\n";

TEST(ModelReader, ReadsObjectsFacesAndMaterials) {
    Model m;
    // ParseModel fills the model through the pointer and reports success as its result, so the
    // checks below only run on an accepted file.
    ASSERT_TRUE(ParseModel(Bytes(kGoodModel), &m));
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_FLOAT_EQ(m.materials[0].r, 1.0f);
    EXPECT_FLOAT_EQ(m.materials[0].g, 0.0f);
    EXPECT_FLOAT_EQ(m.materials[1].b, 1.0f);  // 2.0 is held to the unit range
    EXPECT_FLOAT_EQ(m.materials[1].a, 0.5f);
    ASSERT_EQ(m.objects.size(), 2u);

    const ModelObject& cube = m.objects[0];
    // The cube's "visible 15" reads as true, and the hidden object's "visible 0" reads as false.
    EXPECT_TRUE(cube.visible);
    // Vertices are stored flat as three floats each, so 8 vertices give 24 entries.
    ASSERT_EQ(cube.vertices.size(), 24u);
    // The eighth vertex "1e2 -1.0E2 -100" fills entries 21 to 23, so the exponent forms must read
    // as 100 and -100.
    EXPECT_FLOAT_EQ(cube.vertices[21], 100.0f);
    EXPECT_FLOAT_EQ(cube.vertices[22], -100.0f);
    ASSERT_EQ(cube.faces.size(), 6u);
    // Face 1 is "4 V(1 3 7 5) M(1)": four corners, third corner 7, material 1.
    EXPECT_EQ(cube.faces[1].count, 4);
    EXPECT_EQ(cube.faces[1].v[2], 7);
    EXPECT_EQ(cube.faces[1].material, 1);
    // An explicit M(-1) is kept as -1, the same value the reader gives a face with no M() at all.
    EXPECT_EQ(cube.faces[3].material, -1);
    EXPECT_EQ(cube.faces[5].material, -1);  // no M() at all

    // The line is dropped and the pentagon becomes a fan of three triangles.
    const ModelObject& hidden = m.objects[1];
    EXPECT_FALSE(hidden.visible);
    // The triangle gives 1 face, the two-corner line gives none, and the pentagon gives 3, so
    // there are 4 faces. The pentagon is fanned from corner 0 as (0 1 2), (0 2 3), (0 3 4), which
    // makes faces[3] the last triangle, (0 3 4). Its COL() group is skipped.
    ASSERT_EQ(hidden.faces.size(), 4u);
    EXPECT_EQ(hidden.faces[3].count, 3);
    EXPECT_EQ(hidden.faces[3].v[0], 0);
    EXPECT_EQ(hidden.faces[3].v[1], 3);
    EXPECT_EQ(hidden.faces[3].v[2], 4);
}

// Replaces the first occurrence of `from` in the good model.
std::string Damaged(const std::string& from, const std::string& to) {
    // Each call starts from a fresh copy, so every case carries exactly one edit.
    std::string s = kGoodModel;
    size_t at = s.find(from);
    // A fragment that is not found records a failure, so a case cannot silently test the good
    // file. The string is then returned unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    // Only the first match is replaced. For example, "M(1)" first occurs in the cube's face 1, not
    // in the hidden triangle.
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

TEST(ModelReader, RefusesMalformedFiles) {
    struct Case {
        const char* what;
        std::string text;
    };
    // Each case must be refused. The "vertex 8 {" and "face 6 {" edits hit the cube, because it
    // comes first in the file.
    const Case cases[] = {
        {"empty file", ""},
        {"no header", Damaged("Metasequoia Document", "Some Document")},
        {"vertex count above the lines", Damaged("vertex 8 {", "vertex 9 {")},
        {"vertex count below the lines", Damaged("vertex 8 {", "vertex 7 {")},
        {"face count above the lines", Damaged("face 6 {", "face 7 {")},
        {"face count below the lines", Damaged("face 6 {", "face 5 {")},
        {"vertex index past the end", Damaged("V(1 3 7 5)", "V(1 3 8 5)")},
        {"negative vertex index", Damaged("V(1 3 7 5)", "V(1 3 -1 5)")},
        {"too few corners", Damaged("V(1 3 7 5)", "V(1 3 7)")},
        {"material index past the end", Damaged("M(1)", "M(2)")},
        {"material below -1", Damaged("M(1)", "M(-2)")},
        {"material count above the lines", Damaged("Material 2 {", "Material 3 {")},
        {"face without corners", Damaged("4 V(2 6 7 3)", "4 M(0)")},
        {"corner count of zero", Damaged("4 V(2 6 7 3)", "0 V()")},
        {"absurd vertex count", Damaged("vertex 8 {", "vertex 99999999 {")},
        {"huge count on a small file", Damaged("vertex 8 {", "vertex 900000 {")},
        {"fractional count", Damaged("vertex 8 {", "vertex 8.5 {")},
        {"not a number", Damaged("-100.0000 100.0000 100.0000", "-100.0000 abc 100.0000")},
        {"infinite coordinate", Damaged("-100.0000 100.0000 100.0000", "-100.0000 1e999 100.0000")},
        {"unclosed colour", Damaged("col(1.000 0.000 0.000 1.000)", "col(1.000 0.000 0.000 1.000")},
        {"unterminated object name", Damaged("Object \"cube\"", "Object \"cube")},
        {"stray close brace", Damaged("\tdepth 0\r\n", "\tdepth 0 }\r\n")},
        {"no Eof", Damaged("Eof\r\n", "")},
        {"unclosed unknown chunk", Damaged("Eof\r\n", "Thumbnail 1 1 {\r\n00ff\r\n")},
    };
    for (const Case& c : cases) {
        Model m;
        // The model is filled with one object beforehand, so the check below shows that a refusal
        // empties the model rather than just leaving it untouched.
        m.objects.resize(1);
        EXPECT_FALSE(ParseModel(Bytes(c.text), &m)) << c.what;
        EXPECT_TRUE(m.objects.empty()) << c.what << ": a refused file leaves an empty model";
    }
}

TEST(ModelReader, RefusesEveryTruncation) {
    const std::string good = kGoodModel;
    // end is the offset just past the last "Eof". Every cut from 0, the empty file, up to end - 1
    // loses part of that marker.
    const size_t end = good.rfind("Eof") + 3;
    for (size_t cut = 0; cut < end; ++cut) {
        Model m;
        EXPECT_FALSE(ParseModel(Bytes(good.substr(0, cut)), &m)) << "cut at " << cut;
    }
    Model m;
    // The cut at end keeps "Eof" but drops its trailing CRLF.
    EXPECT_TRUE(ParseModel(Bytes(good.substr(0, end)), &m)) << "line end after Eof is optional";
}

TEST(ModelReader, SurvivesRandomDamage) {
    // Any outcome is fine as long as the reader stays inside the bytes (run under the sanitizers).
    std::mt19937 rng(7);
    const std::vector<unsigned char> good = Bytes(kGoodModel);
    // The alphabet holds the characters that carry the format's structure. Subtracting 1 from
    // sizeof leaves out the array's terminating NUL.
    const unsigned char alphabet[] = "{}()\"0123456789-.eE VM\n";
    for (int round = 0; round < 3000; ++round) {
        std::vector<unsigned char> b = good;
        // Each round makes 1 to 4 edits: overwrite a byte, delete one, or truncate at the chosen
        // position.
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % b.size();
            switch (rng() % 3) {
                case 0:
                    b[at] = alphabet[rng() % (sizeof alphabet - 1)];
                    break;
                case 1:
                    b.erase(b.begin() + long(at));
                    break;
                default:
                    b.resize(at);
                    break;
            }
            // Truncating at position 0 empties the vector, and the next rng() % b.size() would
            // then divide by zero, so the edits stop here.
            if (b.empty()) break;
        }
        Model m;
        // Refusal is an acceptable outcome. Only accepted models have their indices checked.
        if (!ParseModel(b, &m)) continue;
        for (const ModelObject& o : m.objects)
            for (const ModelFace& f : o.faces)
                for (int k = 0; k < f.count; ++k) ASSERT_LT(size_t(f.v[k]) * 3, o.vertices.size());
    }
}

class ModelLoadTest : public ::testing::Test {
   protected:
    void SetUp() override { ResetGame(); }
};

TEST_F(ModelLoadTest, KitLoadsGoodModelsAndRefusesBadOnes) {
    TempDir dir;
    dir.Enter();
    auto write = [](const char* name, const std::string& text) {
        std::FILE* f = std::fopen(name, "wb");
        // An ASSERT inside the lambda returns only from the lambda, so a failed open skips the
        // write while the test itself goes on.
        ASSERT_NE(f, nullptr);
        // The "wb" mode writes the CRLF line ends byte for byte.
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    write("good.mqo", kGoodModel);
    // Index 70 lies far past the cube's 8 vertices.
    write("bad.mqo", Damaged("V(1 3 7 5)", "V(1 3 70 5)"));
    EXPECT_GT(LoadModel("good.mqo"), 0);
    // A file that fails to parse and a file that does not exist both give -1.
    EXPECT_EQ(LoadModel("bad.mqo"), -1);
    EXPECT_EQ(LoadModel("missing.mqo"), -1);
    dir.Leave();
}

}  // namespace
