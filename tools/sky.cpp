// The sky function and the face sampling. The corner table repeats how the sky box draws each
// face (texture coordinate at each cube corner), so neighbouring faces sample the same directions
// along a shared edge and the cube shows no seam.
#include "sky.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "noise.h"

using noise::Clamp01;
using noise::Smoothstep;

const std::array<const char*, SkyFaceCount> SkyFaceNames = {"back.jpg", "front.jpg", "down.jpg",
                                                            "up.jpg",   "left.jpg",  "rigth.jpg"};

namespace {

struct TCorner {
    double S, T, X, Y, Z;
};

// The sky box's quads: each corner's texture coordinate and its cube corner (-1 or +1 per axis).
const TCorner Corners[SkyFaceCount][4] = {
    {{0, 1, 1, -1, -1}, {0, 0, 1, 1, -1}, {1, 0, -1, 1, -1}, {1, 1, -1, -1, -1}}, // back, z = -1
    {{0, 1, -1, -1, 1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, -1, 1}},     // front, z = +1
    {{0, 1, -1, -1, -1}, {0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, -1, -1}}, // down, y = -1
    {{0, 1, 1, 1, -1}, {0, 0, 1, 1, 1}, {1, 0, -1, 1, 1}, {1, 1, -1, 1, -1}},     // up, y = +1
    {{0, 0, -1, 1, -1}, {1, 0, -1, 1, 1}, {1, 1, -1, -1, 1}, {0, 1, -1, -1, -1}}, // left, x = -1
    {{1, 1, 1, -1, -1}, {0, 1, 1, -1, 1}, {0, 0, 1, 1, 1}, {1, 0, 1, 1, -1}},     // right, x = +1
};

const TCorner& CornerAt(int face, double s, double t) {
    for (const TCorner& c : Corners[face])
        if (c.S == s && c.T == t) return c;
    return Corners[face][0];
}

TColor Col(double r, double g, double b) { return {float(r), float(g), float(b)}; }

// Gradient noise without a practical period, for the sky's unbounded plane coordinates.
float Wide(double x, double y, int octaves, uint32_t seed) {
    constexpr int Period = 1 << 16;
    return noise::Fbm(float(x + 5000.0), float(y + 5000.0), Period, Period, octaves, seed);
}

} // namespace

std::array<double, 3> SkyDirection(int Face, double S, double T) {
    const TCorner& o = CornerAt(Face, 0, 0);
    const TCorner& u = CornerAt(Face, 1, 0);
    const TCorner& v = CornerAt(Face, 0, 1);
    return {o.X + S * (u.X - o.X) + T * (v.X - o.X), o.Y + S * (u.Y - o.Y) + T * (v.Y - o.Y),
            o.Z + S * (u.Z - o.Z) + T * (v.Z - o.Z)};
}

TColor SkyColor(double X, double Y, double Z) {
    double length = std::sqrt(X * X + Y * Y + Z * Z);
    double x = X / length, y = Y / length, z = Z / length;

    // The sun stands ahead of the starting view, up and to the right.
    const double sunLength = std::sqrt(0.5 * 0.5 + 0.34 * 0.34 + 1.0);
    const double sx = 0.5 / sunLength, sy = 0.34 / sunLength, sz = -1.0 / sunLength;
    double toSun = std::max(0.0, x * sx + y * sy + z * sz);

    const TColor haze = Col(0.80, 0.85, 0.88);
    const float soft = 0.004f; // about one texel of a face: keeps edges from stair-stepping
    TColor colour;
    if (y > -soft) {
        double up = std::max(0.0, y);
        colour = Lerp(Col(0.74, 0.83, 0.93), Col(0.17, 0.36, 0.72), float(std::pow(up, 0.55)));
        colour = colour + Col(1.0, 0.82, 0.55) * float(0.32 * std::pow(toSun, 10.0));
        // Clouds on a flat layer overhead: far away they crowd toward the horizon and fade into haze.
        float cover = Smoothstep(0.0f, 0.22f, float(up));
        if (cover > 0) {
            double lift = up + 0.10;
            double px = x / lift * 1.6, pz = z / lift * 1.6;
            float density = Wide(px, pz, 6, 61);
            cover *= Smoothstep(-0.02f, 0.42f, density);
            float towardSun = Wide(px + sx * 0.25, pz + sz * 0.25, 6, 61);
            float lit = Clamp01(0.62f + 2.2f * (density - towardSun));
            TColor cloud = Lerp(Col(0.56, 0.60, 0.68), Col(1.0, 0.98, 0.95), lit);
            cloud = cloud + Col(0.25, 0.18, 0.08) * float(std::pow(toSun, 6.0));
            colour = Lerp(colour, cloud, cover * 0.92f);
        }
        colour = Lerp(colour, haze, float(std::exp(-up * 14.0)) * 0.85f);
        double disc = Smoothstep(0.99955f, 0.99975f, float(toSun));
        colour = Lerp(colour, Col(1.0, 0.98, 0.90), float(disc));
    }

    // Hills along the horizon, their height a function of the bearing only (a circle in noise
    // space, so the ridge line closes on itself). None reaches higher than 0.072.
    if (y < 0.08) {
        double bearing = std::atan2(x, -z);
        double cx = std::cos(bearing), cz = std::sin(bearing);
        constexpr int Round = 1 << 16;
        double farTop =
            0.018 + 0.05 * Clamp01(0.5f + 0.9f * noise::Fbm(float(cx * 2.2 + 40), float(cz * 2.2 + 40), Round,
                                                            Round, 4, 71));
        double nearTop =
            0.004 + 0.028 * Clamp01(0.45f + 0.9f * noise::Fbm(float(cx * 4.0 + 80), float(cz * 4.0 + 80),
                                                              Round, Round, 4, 72));
        TColor farHill = Lerp(Col(0.46, 0.56, 0.64), haze, 0.35f) *
                         (0.95f + 0.1f * Wide(cx * 30, cz * 30 + y * 60, 2, 73));
        TColor nearHill = Col(0.30, 0.42, 0.32) * (0.9f + 0.2f * Wide(cx * 60, cz * 60 + y * 120, 2, 74));
        nearHill = Lerp(nearHill, haze, 0.25f);
        colour =
            Lerp(colour, farHill, 1.0f - Smoothstep(float(farTop) - soft, float(farTop) + soft, float(y)));
        colour =
            Lerp(colour, nearHill, 1.0f - Smoothstep(float(nearTop) - soft, float(nearTop) + soft, float(y)));
    }

    // Fields below the horizon, hazier with distance.
    if (y < soft) {
        double down = std::max(0.0, -y);
        double reach = 1.0 / (down + 0.02);
        double gx = x * reach * 0.9, gz = z * reach * 0.9;
        float fields = Wide(gx, gz, 5, 81);
        float patches = Wide(gx * 3.0, gz * 3.0, 3, 82);
        TColor ground = Lerp(Col(0.27, 0.40, 0.17), Col(0.46, 0.42, 0.24), Clamp01(0.5f + 1.2f * fields));
        ground = ground * (0.85f + 0.3f * Clamp01(0.5f + patches));
        ground = Lerp(ground, Col(0.52, 0.60, 0.58), float(std::exp(-down * 9.0)) * 0.8f);
        colour = Lerp(colour, ground, 1.0f - Smoothstep(-soft, soft, float(y)));
    }
    return colour;
}

TImage MakeSkyFace(int Face, int Size) {
    TImage image(Size, Size);
    for (int j = 0; j < Size; ++j)
        for (int i = 0; i < Size; ++i) {
            auto d = SkyDirection(Face, (i + 0.5) / Size, (j + 0.5) / Size);
            TColor c = SkyColor(d[0], d[1], d[2]);
            // Half a level of dither breaks the gradient's 8-bit banding before JPEG sees it.
            float dither = (noise::Unit(uint32_t(i), uint32_t(j), uint32_t(Face), 91) - 0.5f) / 255.0f;
            image.At(i, j) = c + TColor{dither, dither, dither};
        }
    return image;
}

std::array<TImage, SkyFaceCount> MakeSkyFaces(int Size) {
    std::array<TImage, SkyFaceCount> faces;
    // The faces are independent: paint them side by side.
    std::vector<std::thread> painters;
    for (int face = 0; face < SkyFaceCount; ++face)
        painters.emplace_back([&faces, face, Size] { faces[size_t(face)] = MakeSkyFace(face, Size); });
    for (std::thread& t : painters)
        t.join();
    return faces;
}

void WriteSkyFaces(const std::string& Folder, const std::string& Prefix,
                   const std::array<TImage, SkyFaceCount>& Faces, int Quality) {
    for (int face = 0; face < SkyFaceCount; ++face)
        WriteIfChanged(Folder + "/" + Prefix + SkyFaceNames[size_t(face)],
                       EncodeJpeg(Faces[size_t(face)], Quality));
}
