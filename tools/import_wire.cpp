// The reader's frames and model encoding. Decoding goes through a cursor that checks what is left
// before every read, so a damaged or hostile stream is refused and never read past its end.
#include "import_wire.h"

#include <cmath>
#include <cstring>

#include "scene/anim.h"

namespace {

// The magic leads the whole stream and the decoder compares it before it reads anything else. The
// animated section, when there is one, opens with its own magic after the last part.
constexpr uint8_t ModelMagic[4] = {'O', 'X', 'M', '1'};
constexpr uint8_t AnimatedMagic[4] = {'O', 'X', 'A', '1'};

// Builds a stream in Out with integers in little-endian order whatever the host. TCursor reads the
// same layout back, so a change to a field's width here must be made there too.
class TWriter {
public:
    void Bytes(const void* Data, size_t Size) {
        const auto* p = static_cast<const uint8_t*>(Data);
        Out.insert(Out.end(), p, p + Size);
    }
    void U8(uint8_t V) { Out.push_back(V); }
    void U16(uint16_t V) { Uint(V, 2); }
    void U32(uint32_t V) { Uint(V, 4); }
    void U64(uint64_t V) { Uint(V, 8); }
    // The bit pattern goes out as an integer, so the value comes back exactly, with no rounding
    // through text.
    void Float(float V) {
        uint32_t bits;
        std::memcpy(&bits, &V, 4);
        U32(bits);
    }
    // No count is written. The decoder works out how many floats to expect from the part's
    // triangle count.
    void Floats(const std::vector<float>& V) {
        for (float f : V)
            Float(f);
    }
    // The length has 16 bits, and the decoder accepts at most MaxNameBytes for the names written
    // this way.
    void Text16(const std::string& S) {
        U16(uint16_t(S.size()));
        Bytes(S.data(), S.size());
    }
    TWireBytes Out;

private:
    // Lowest byte first: 0x1234 with Size 2 goes out as 34 12.
    void Uint(uint64_t V, int Size) {
        for (int i = 0; i < Size; ++i)
            Out.push_back(uint8_t(V >> (8 * i)));
    }
};

/// Reads from a span; every read fails once the span has too few bytes left, and stays failed.
class TCursor {
public:
    TCursor(const uint8_t* Data, size_t Size) : P(Data), Left(Size) {}
    // Size is compared with what is left before anything moves, so a failed read leaves Out and P
    // as they were. Clearing Ok makes later reads fail too, which lets a caller read several
    // fields and test Ok once.
    bool Take(void* Out, size_t Size) {
        if (!Ok || Size > Left) return Ok = false;
        if (Size) std::memcpy(Out, P, Size);
        P += Size, Left -= Size;
        return true;
    }
    // Size is at most 8. Bytes are folded in from the highest index down, so 34 12 gives 0x12 and
    // then 0x1234. A failed read gives 0, which looks like a real zero until Ok is tested.
    uint64_t Uint(int Size) {
        uint8_t b[8] = {};
        if (!Take(b, size_t(Size))) return 0;
        uint64_t v = 0;
        for (int i = Size; i-- > 0;)
            v = v << 8 | b[i];
        return v;
    }
    uint8_t U8() { return uint8_t(Uint(1)); }
    uint16_t U16() { return uint16_t(Uint(2)); }
    uint32_t U32() { return uint32_t(Uint(4)); }
    uint64_t U64() { return Uint(8); }
    float Float() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    bool Text(std::string& S, size_t Length) {
        if (!Ok || Length > Left) return Ok = false;
        S.assign(reinterpret_cast<const char*>(P), Length);
        P += Length, Left -= Length;
        return true;
    }
    /// Count floats, when that many are left.
    bool Floats(std::vector<float>& V, uint64_t Count) {
        // Dividing Left, not multiplying Count, keeps a huge count from wrapping: with 100 bytes
        // left at most 25 floats pass. The test comes before resize, so the allocation is bounded
        // by bytes that really arrived.
        if (!Ok || Count > Left / 4) return Ok = false;
        V.resize(size_t(Count));
        for (float& f : V)
            f = Float();
        return Ok;
    }
    // Goes from true to false once and stays there.
    bool Ok = true;
    const uint8_t* P;
    size_t Left;
};

// A NaN or an infinity fails, as does anything below 0 or above 1; both ends are allowed.
bool Unit(float V) { return std::isfinite(V) && V >= 0 && V <= 1; }

} // namespace

// The length covers the payload alone, not these five bytes: a Refusal of 300 bytes starts with
// 'R', 2C, 01, 00, 00.
TWireBytes FrameHeader(TFrameKind Kind, size_t Size) {
    TWriter w;
    w.U8(uint8_t(Kind));
    w.U32(uint32_t(Size));
    return w.Out;
}

TWireBytes EncodeFrame(TFrameKind Kind, const uint8_t* Payload, size_t Size) {
    TWireBytes frame = FrameHeader(Kind, Size);
    frame.insert(frame.end(), Payload, Payload + Size);
    return frame;
}

void TFrameReader::Append(const uint8_t* Data, size_t Size) {
    // Once a frame was malformed there is no telling where the next begins, so later bytes are
    // discarded and the buffer stops growing.
    if (Broken) return;
    // What frames took is dropped first, so the buffer holds at most one frame in the making.
    if (Start > 0 && Start == Buffer.size()) {
        Buffer.clear();
        Start = 0;
    } else if (Start > (1u << 20) && Start * 2 > Buffer.size()) {
        Buffer.erase(Buffer.begin(), Buffer.begin() + std::ptrdiff_t(Start));
        Start = 0;
    }
    Buffer.insert(Buffer.end(), Data, Data + Size);
}

// One Append can complete several frames, so a caller repeats this until it gets More. Kind and
// Payload are set only when the result is Frame.
TFrameReader::TResult TFrameReader::Next(TFrameKind& Kind, TWireBytes& Payload, std::string& Why) {
    if (Broken) {
        Why = "it wrote past a broken frame";
        return TResult::Malformed;
    }
    if (Pending() < FrameHeaderBytes) return TResult::More;
    const uint8_t* h = Buffer.data() + Start;
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not land in a sign
    // bit.
    const uint64_t length =
        uint64_t(h[1]) | uint64_t(h[2]) << 8 | uint64_t(h[3]) << 16 | uint64_t(h[4]) << 24;
    uint64_t limit = 0;
    switch (h[0]) {
    case uint8_t(TFrameKind::Open): limit = import_limits::MaxReferenceBytes; break;
    case uint8_t(TFrameKind::Model): limit = MaxModel; break;
    case uint8_t(TFrameKind::Refusal): limit = 1024; break;
    default:
        Broken = true;
        Why = "it sent a frame of unknown kind " + std::to_string(h[0]);
        return TResult::Malformed;
    }
    // The length is judged from the header alone, so an oversized frame is refused before its
    // payload has to be buffered.
    if (length > limit) {
        Broken = true;
        Why = "it sent a frame of " + std::to_string(length) + " bytes, over the limit of " +
              std::to_string(limit);
        return TResult::Malformed;
    }
    // The test above guarantees a whole header, so this subtraction cannot wrap. Until the payload
    // is complete nothing is consumed, and the next call parses the same header again.
    if (Pending() - FrameHeaderBytes < length) return TResult::More;
    Kind = TFrameKind(h[0]);
    Payload.assign(h + FrameHeaderBytes, h + FrameHeaderBytes + length);
    Start += FrameHeaderBytes + size_t(length);
    return TResult::Frame;
}

// A refusal is five zero bytes: status 0 and length 0. The asker can therefore read a header of
// the same size in both cases.
TWireBytes EncodeOpenReply(bool Given, const TWireBytes& Bytes) {
    TWriter w;
    w.U8(Given ? 1 : 0);
    w.U32(Given ? uint32_t(Bytes.size()) : 0);
    if (Given) w.Bytes(Bytes.data(), Bytes.size());
    return w.Out;
}

// The order of the fields is the format: DecodeReadModel reads them in exactly this order. Nothing
// is validated here, since the receiving side does all the checking.
TWireBytes EncodeReadModel(const TReadModel& Model) {
    TWriter w;
    // Sized at once, near enough: a model of millions of corners grown by doubling would hold
    // its old and new blocks together, and more than it needs after.
    size_t size = 64 + Model.Animated.size() + Model.AnimatedTextures.size() * 4;
    for (const TReadTexture& t : Model.Textures)
        size += 16 + t.Reference.size() + t.Hint.size() + t.Bytes.size();
    for (const TReadPart& p : Model.Parts)
        size += 64 + p.Name.size() + (p.Positions.size() + p.Normals.size() + p.Uvs.size()) * 4;
    w.Out.reserve(size);
    w.Bytes(ModelMagic, 4);
    w.U64(Model.DroppedLines);
    w.U64(Model.DroppedPoints);
    w.U32(uint32_t(Model.Textures.size()));
    for (const TReadTexture& t : Model.Textures) {
        w.Text16(t.Reference);
        w.U8(uint8_t(t.Kind));
        w.U8(uint8_t(t.Hint.size()));
        w.Bytes(t.Hint.data(), t.Hint.size());
        // Which fields follow depends on the kind: External has neither size nor bytes, Embedded
        // has a byte count and bytes, Texels has width and height before those.
        if (t.Kind == TReadTexture::TKind::Texels) {
            w.U32(t.Width);
            w.U32(t.Height);
        }
        if (t.Kind != TReadTexture::TKind::External) {
            w.U32(uint32_t(t.Bytes.size()));
            w.Bytes(t.Bytes.data(), t.Bytes.size());
        }
    }
    w.U32(uint32_t(Model.Parts.size()));
    for (const TReadPart& p : Model.Parts) {
        w.Text16(p.Name);
        for (int i = 0; i < 3; ++i)
            w.Float(p.Ambient[i]);
        for (int i = 0; i < 3; ++i)
            w.Float(p.Diffuse[i]);
        for (int i = 0; i < 3; ++i)
            w.Float(p.Specular[i]);
        w.Float(p.Shininess);
        // -1 travels as 0xFFFFFFFF and becomes -1 again when the decoder casts it back.
        w.U32(uint32_t(p.Texture));
        // Nine position floats make a triangle, so 18 give a count of 2. It is the only count
        // sent: Normals must be as long as Positions, and Uvs must hold 6 floats a triangle, or
        // none when Texture is -1, or the decoder loses its place.
        w.U32(uint32_t(p.Positions.size() / 9));
        w.Floats(p.Positions);
        w.Floats(p.Normals);
        w.Floats(p.Uvs);
    }
    if (!Model.Animated.empty()) {
        w.Bytes(AnimatedMagic, 4);
        w.U32(uint32_t(Model.AnimatedTextures.size()));
        for (int32_t t : Model.AnimatedTextures)
            w.U32(uint32_t(t));
        w.U32(uint32_t(Model.Animated.size()));
        w.Bytes(Model.Animated.data(), Model.Animated.size());
    }
    return w.Out;
}

// Each count is held against a limit or the bytes left before memory is taken for it. On failure
// Model is emptied, so a caller cannot go on with half of one.
bool DecodeReadModel(const uint8_t* Data, size_t Size, TReadModel& Model, std::string& Why) {
    using namespace import_limits;
    Model = {};
    TCursor in(Data, Size);
    auto fail = [&](const std::string& What) {
        Why = What;
        Model = {};
        return false;
    };
    uint8_t magic[4] = {};
    if (!in.Take(magic, 4) || std::memcmp(magic, ModelMagic, 4) != 0) return fail("it is not a model");
    Model.DroppedLines = in.U64();
    Model.DroppedPoints = in.U64();
    const uint32_t textures = in.U32();
    if (!in.Ok) return fail("it ends early");
    if (textures > MaxParts) return fail("it names " + std::to_string(textures) + " textures");
    for (uint32_t i = 0; i < textures; ++i) {
        TReadTexture t;
        // After a short read this is 0 and passes the range checks below; the test of Ok before
        // the texture is kept catches it.
        const uint16_t referenceLength = in.U16();
        if (referenceLength > MaxNameBytes) return fail("a texture reference is too long");
        in.Text(t.Reference, referenceLength);
        const uint8_t kind = in.U8(), hintLength = in.U8();
        if (kind > uint8_t(TReadTexture::TKind::Texels)) return fail("a texture is of unknown kind");
        t.Kind = TReadTexture::TKind(kind);
        if (hintLength > 8) return fail("a texture's format hint is too long");
        in.Text(t.Hint, hintLength);
        if (t.Kind == TReadTexture::TKind::Texels) {
            t.Width = in.U32();
            t.Height = in.U32();
            // Ok is tested first so that a stream cut short here is reported as ending early, not
            // as a texture of size 0.
            if (in.Ok && (t.Width == 0 || t.Height == 0 || t.Width > uint32_t(MaxTextureSide) ||
                          t.Height > uint32_t(MaxTextureSide)))
                return fail("an embedded texture is over the size limit");
        }
        if (t.Kind != TReadTexture::TKind::External) {
            const uint32_t bytes = in.U32();
            if (bytes > MaxTextureBytes * 4) return fail("an embedded texture is over the size limit");
            // The product is taken in 64 bits. A 4 by 2 texture must bring exactly 32 bytes, and
            // TgaFromRgba later relies on that to stay inside them.
            if (t.Kind == TReadTexture::TKind::Texels && bytes != uint64_t(t.Width) * t.Height * 4)
                return fail("an embedded texture's size does not match its pixels");
            if (t.Kind == TReadTexture::TKind::Embedded && bytes > MaxTextureBytes)
                return fail("an embedded texture is over the size limit");
            if (!in.Ok || bytes > in.Left) return fail("it ends early");
            t.Bytes.assign(in.P, in.P + bytes);
            in.P += bytes, in.Left -= bytes;
        }
        if (!in.Ok) return fail("it ends early");
        Model.Textures.push_back(std::move(t));
    }
    const uint32_t parts = in.U32();
    if (!in.Ok) return fail("it ends early");
    if (parts > MaxParts) return fail("more than the limit of " + std::to_string(MaxParts) + " meshes");
    uint64_t triangles = 0;
    for (uint32_t i = 0; i < parts; ++i) {
        TReadPart p;
        const uint16_t nameLength = in.U16();
        if (nameLength > MaxNameBytes) return fail("a mesh name is too long");
        in.Text(p.Name, nameLength);
        float* colours[3] = {p.Ambient, p.Diffuse, p.Specular};
        bool unit = true;
        for (float* c : colours)
            for (int k = 0; k < 3; ++k)
                unit = Unit(c[k] = in.Float()) && unit;
        p.Shininess = in.Float();
        unit = Unit(p.Shininess) && unit;
        p.Texture = int32_t(in.U32());
        const uint32_t count = in.U32();
        if (!in.Ok) return fail("it ends early");
        if (!unit) return fail("a material colour lies outside 0..1");
        if (p.Texture < -1 || p.Texture >= int32_t(textures)) return fail("a mesh names a texture it lacks");
        if (count == 0) return fail("a mesh has no triangles");
        // The total runs over all parts in 64 bits and is checked before this part's arrays are
        // allocated.
        triangles += count;
        if (triangles > MaxTriangles)
            return fail("more than the limit of " + std::to_string(MaxTriangles) + " triangles");
        // A count of 2 gives 6 corners: 18 floats of positions, 18 of normals and, when textured,
        // 12 of texture coordinates.
        const uint64_t corners = uint64_t(count) * 3;
        if (!in.Floats(p.Positions, corners * 3) || !in.Floats(p.Normals, corners * 3) ||
            (p.Texture >= 0 && !in.Floats(p.Uvs, corners * 2)))
            return fail("it ends early");
        for (float v : p.Positions)
            if (!std::isfinite(v) || std::fabs(v) > MaxCoordinate) return fail("a position is out of range");
        for (size_t c = 0; c < p.Normals.size(); c += 3) {
            const float x = p.Normals[c], y = p.Normals[c + 1], z = p.Normals[c + 2];
            const float length = std::sqrt(x * x + y * y + z * z);
            // Written as a negated comparison so that a NaN length is refused too. A length of
            // 1.0005 passes, 1.002 does not.
            if (!(std::fabs(length - 1) < 1e-3f)) return fail("a normal is not of unit length");
        }
        for (float v : p.Uvs)
            if (!std::isfinite(v)) return fail("a texture coordinate is not finite");
        Model.Parts.push_back(std::move(p));
    }
    // A stream that ends after its last part is a complete scene; anything more must be the
    // animated section.
    if (in.Left == 0) return true;
    uint8_t animated[4] = {};
    if (!in.Take(animated, 4) || std::memcmp(animated, AnimatedMagic, 4) != 0)
        return fail("bytes follow its last mesh");
    if (parts != 0) return fail("it holds both meshes and an animated model");
    const uint32_t meshes = in.U32();
    // Each index takes 4 bytes, so the bytes left bound the count before resize.
    if (!in.Ok || meshes > anim_limits::MaxMeshes || meshes > in.Left / 4)
        return fail("its animated model names too many textures");
    Model.AnimatedTextures.resize(meshes);
    for (int32_t& t : Model.AnimatedTextures) {
        t = int32_t(in.U32());
        if (t < -1 || t >= int32_t(textures)) return fail("an animated mesh names a texture it lacks");
    }
    const uint32_t length = in.U32();
    if (!in.Ok || length != in.Left) return fail("its animated model does not fill the rest");
    TAnimModel anim;
    if (!DecodeAnimModel(in.P, length, anim, Why)) return fail("its animated model is damaged: " + Why);
    // One index a mesh is what lets the importer pair texture names with meshes by position.
    if (anim.Meshes.size() != meshes) return fail("its animated model's textures do not match its meshes");
    for (const TAnimMesh& m : anim.Meshes)
        if (!m.Texture.empty()) return fail("an animated mesh names a texture file");
    // What the engine reads from the bytes is all they hold: nothing after it, nothing it skips.
    if (EncodeAnimModel(anim) != TWireBytes(in.P, in.P + length))
        return fail("its animated model holds bytes the format does not read");
    Model.Animated.assign(in.P, in.P + length);
    return true;
}
