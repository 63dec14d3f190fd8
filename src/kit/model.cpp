// Reader of ".mqo" text models: materials, objects with their vertices and faces.
//
// The layout is line-based text: a "Metasequoia Document" header line, then chunks such as
// `Scene { ... }`, `Material N { "name" col(r g b a) ... }` and
// `Object "name" { ... visible 15 ... vertex N { x y z ... } face N { 3 V(a b c) M(m) ... } }`,
// and the closing `Eof` line, which tells a whole file from a truncated one. Chunks this reader
// does not need are skipped by matching braces. Everything is checked: a count that disagrees with
// the lines, an index out of range, a truncated chunk or an absurd size refuses the whole file.
// SPDX-License-Identifier: MIT
#include "kit/model.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long kMaxMaterials = 4096;
constexpr long kMaxObjects = 4096;
constexpr long kMaxVertices = 1 << 20;  // per object
constexpr long kMaxFaces = 1 << 20;     // per object
constexpr int kMaxFaceCorners = 256;    // larger polygons are split into a fan of triangles
constexpr size_t kMaxFileBytes = size_t(256) << 20;

class Reader {
   public:
    explicit Reader(const std::vector<unsigned char>& bytes)
        : p_(reinterpret_cast<const char*>(bytes.data())), end_(p_ + bytes.size()) {}

    bool AtEnd() {
        SkipSpace();
        return p_ >= end_;
    }
    char Peek() {
        SkipSpace();
        return p_ < end_ ? *p_ : '\0';
    }
    bool Expect(char c) {
        if (Peek() != c) return false;
        ++p_;
        return true;
    }
    // A word of letters, digits and underscores.
    bool Word(std::string* out) {
        SkipSpace();
        out->clear();
        while (p_ < end_ && (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_'))
            out->push_back(*p_++);
        return !out->empty();
    }
    bool Quoted(std::string* out) {
        if (!Expect('"')) return false;
        out->clear();
        while (p_ < end_ && *p_ != '"' && *p_ != '\n') out->push_back(*p_++);
        if (p_ >= end_ || *p_ != '"') return false;
        ++p_;
        return true;
    }
    bool Number(double* out) {
        SkipSpace();
        char buf[64];
        size_t n = 0;
        while (p_ < end_ && n < sizeof buf - 1 &&
               (std::isdigit(static_cast<unsigned char>(*p_)) || *p_ == '-' || *p_ == '+' ||
                *p_ == '.' || *p_ == 'e' || *p_ == 'E'))
            buf[n++] = *p_++;
        if (n == 0 || n == sizeof buf - 1) return false;
        buf[n] = 0;
        char* stop = nullptr;
        double v = std::strtod(buf, &stop);
        if (stop != buf + n || !std::isfinite(v)) return false;
        *out = v;
        return true;
    }
    bool Integer(long* out, long lo, long hi) {
        double v;
        if (!Number(&v) || v != std::floor(v) || v < double(lo) || v > double(hi)) return false;
        *out = long(v);
        return true;
    }
    // Skips the rest of the line; when a chunk opens on it, skips to the brace that closes it.
    bool SkipLineOrChunk() {
        while (p_ < end_ && *p_ != '\n') {
            if (*p_ == '"') {
                ++p_;
                while (p_ < end_ && *p_ != '"' && *p_ != '\n') ++p_;
                if (p_ < end_ && *p_ == '"') ++p_;
                continue;
            }
            if (*p_ == '{') return SkipChunkBody();
            if (*p_ == '}') return false;  // a close brace the caller must see
            ++p_;
        }
        return true;
    }
    // Position after an opening brace: skips to after its closing brace.
    bool SkipChunkBody() {
        int depth = 0;
        while (p_ < end_) {
            char c = *p_++;
            if (c == '"') {
                while (p_ < end_ && *p_ != '"' && *p_ != '\n') ++p_;
                if (p_ < end_ && *p_ == '"') ++p_;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (--depth == 0) return true;
            }
        }
        return false;  // truncated
    }
    // After a word: skips "(...)" when it follows at once.
    bool SkipParenthesised() {
        if (p_ >= end_ || *p_ != '(') return false;
        while (p_ < end_ && *p_ != ')' && *p_ != '\n') ++p_;
        if (p_ >= end_ || *p_ != ')') return false;
        ++p_;
        return true;
    }
    bool OpenParen() {
        if (p_ >= end_ || *p_ != '(') return false;
        ++p_;
        return true;
    }
    size_t Remaining() const { return size_t(end_ - p_); }

   private:
    void SkipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
    }
    const char* p_;
    const char* end_;
};

bool ParseMaterials(Reader& in, Model* model) {
    long count;
    if (!in.Integer(&count, 0, kMaxMaterials) || !in.Expect('{')) return false;
    std::string name, attr;
    for (long i = 0; i < count; ++i) {
        if (!in.Quoted(&name)) return false;
        ModelMaterial m;
        // Attributes "word(values)" until the next material's name or the closing brace.
        while (in.Peek() != '"' && in.Peek() != '}') {
            if (!in.Word(&attr)) return false;
            if (attr == "col") {
                if (!in.OpenParen()) return false;
                double c[4];
                for (double& v : c)
                    if (!in.Number(&v)) return false;
                if (!in.Expect(')')) return false;
                auto unit = [](double v) { return float(v < 0 ? 0 : v > 1 ? 1 : v); };
                m.r = unit(c[0]);
                m.g = unit(c[1]);
                m.b = unit(c[2]);
                m.a = unit(c[3]);
            } else if (!in.SkipParenthesised()) {
                return false;
            }
        }
        model->materials.push_back(m);
    }
    return in.Expect('}');
}

bool ParseVertices(Reader& in, ModelObject* obj) {
    long count;
    if (!in.Integer(&count, 0, kMaxVertices) || !in.Expect('{')) return false;
    // Each vertex takes at least six characters, so a larger count than that is a lie.
    if (size_t(count) > in.Remaining() / 6 + 1) return false;
    obj->vertices.clear();
    obj->vertices.reserve(size_t(count) * 3);
    for (long i = 0; i < count * 3; ++i) {
        double v;
        if (!in.Number(&v)) return false;
        obj->vertices.push_back(float(v));
    }
    return in.Expect('}');
}

bool ParseFaces(Reader& in, ModelObject* obj) {
    long count;
    if (!in.Integer(&count, 0, kMaxFaces) || !in.Expect('{')) return false;
    if (size_t(count) > in.Remaining() / 6 + 1) return false;
    obj->faces.clear();
    obj->faces.reserve(size_t(count));
    std::string attr;
    long corners[kMaxFaceCorners];
    for (long i = 0; i < count; ++i) {
        long n;
        if (!in.Integer(&n, 1, kMaxFaceCorners)) return false;
        bool haveV = false;
        long material = -1;
        // Attributes until the next face's corner count or the closing brace.
        while (in.Peek() != '}' && !std::isdigit(static_cast<unsigned char>(in.Peek()))) {
            if (!in.Word(&attr)) return false;
            if (attr == "V") {
                if (!in.OpenParen()) return false;
                for (long k = 0; k < n; ++k)
                    if (!in.Integer(&corners[k], 0, kMaxVertices - 1)) return false;
                if (!in.Expect(')')) return false;
                haveV = true;
            } else if (attr == "M") {
                if (!in.OpenParen() || !in.Integer(&material, -1, kMaxMaterials - 1) ||
                    !in.Expect(')'))
                    return false;
            } else if (!in.SkipParenthesised()) {
                return false;
            }
        }
        if (!haveV) return false;
        if (n < 3) continue;  // points and lines have no surface to draw
        // Quads stay whole; larger polygons become a fan of triangles.
        if (n <= 4) {
            ModelFace f;
            f.count = int(n);
            for (long k = 0; k < n; ++k) f.v[k] = int(corners[k]);
            f.material = int(material);
            obj->faces.push_back(f);
        } else {
            for (long k = 1; k + 1 < n; ++k) {
                ModelFace f;
                f.count = 3;
                f.v[0] = int(corners[0]);
                f.v[1] = int(corners[k]);
                f.v[2] = int(corners[k + 1]);
                f.material = int(material);
                obj->faces.push_back(f);
            }
        }
    }
    return in.Expect('}');
}

bool ParseObject(Reader& in, Model* model) {
    std::string name, key;
    if (!in.Quoted(&name) || !in.Expect('{')) return false;
    ModelObject obj;
    while (in.Peek() != '}') {
        if (in.AtEnd() || !in.Word(&key)) return false;
        if (key == "vertex") {
            if (!ParseVertices(in, &obj)) return false;
        } else if (key == "face") {
            if (!ParseFaces(in, &obj)) return false;
        } else if (key == "visible") {
            long v;
            if (!in.Integer(&v, 0, 1L << 30)) return false;
            obj.visible = v != 0;
        } else if (!in.SkipLineOrChunk()) {
            return false;
        }
    }
    in.Expect('}');
    const long vertexCount = long(obj.vertices.size() / 3);
    for (const ModelFace& f : obj.faces)
        for (int k = 0; k < f.count; ++k)
            if (f.v[k] >= vertexCount) return false;
    model->objects.push_back(std::move(obj));
    return true;
}

}  // namespace

bool ParseModel(const std::vector<unsigned char>& bytes, Model* model) {
    *model = Model();
    if (bytes.size() > kMaxFileBytes) return false;
    Reader in(bytes);
    std::string word;
    if (!in.Word(&word) || word != "Metasequoia" || !in.Word(&word) || word != "Document")
        return false;
    if (!in.SkipLineOrChunk()) return false;
    bool sawMaterials = false;
    bool ok = true, sawEnd = false;
    while (ok && !in.AtEnd()) {
        if (!in.Word(&word)) {
            ok = false;
        } else if (word == "Eof") {
            sawEnd = true;
            break;
        } else if (word == "Material") {
            ok = !sawMaterials && ParseMaterials(in, model);
            sawMaterials = true;
        } else if (word == "Object") {
            ok = long(model->objects.size()) < kMaxObjects && ParseObject(in, model);
        } else {
            ok = in.SkipLineOrChunk();
        }
    }
    ok = ok && sawEnd;
    if (ok) {
        const long materialCount = long(model->materials.size());
        for (const ModelObject& obj : model->objects)
            for (const ModelFace& f : obj.faces)
                if (f.material >= materialCount) ok = false;
    }
    if (!ok) *model = Model();
    return ok;
}
