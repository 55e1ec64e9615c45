// A small animated model made in code for the tests of the .mxa format and its players: a strip
// standing on two bones (the lower row on the hip, the middle row shared, the upper row on the
// knee), and three clips, one per interpolation: "bend" turns the knee (linear), "hop" lifts the
// hip (step), "swell" scales the knee (cubic spline with zero tangents).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "scene/anim.h"

namespace anim_files {

inline TAnimChannel Channel(int32_t Node, TAnimPath Path, TAnimInterp Interp, std::vector<float> Times,
                            std::vector<float> Values) {
    TAnimChannel c;
    c.Node = Node;
    c.Path = Path;
    c.Interp = Interp;
    c.Times = std::move(Times);
    c.Values = std::move(Values);
    return c;
}

/// Rows of vertices across Width at heights 0, 1, 2 (file frame, z up), facing -y.
inline TAnimModel Strip(float Width = 1) {
    TAnimModel m;
    m.Nodes.resize(3);
    m.Nodes[0].Name = "root";
    m.Nodes[1].Name = "hip";
    m.Nodes[1].Parent = 0;
    m.Nodes[2].Name = "knee";
    m.Nodes[2].Parent = 1;
    m.Nodes[2].Rest.T[2] = 1;
    TAnimMesh mesh;
    mesh.Name = "strip";
    mesh.Diffuse[0] = 0.9f, mesh.Diffuse[1] = 0.5f, mesh.Diffuse[2] = 0.2f;
    mesh.Ambient[0] = 0.3f, mesh.Ambient[1] = 0.2f, mesh.Ambient[2] = 0.1f;
    mesh.Node = 0;
    TAnimJoint hip, knee;
    hip.Node = 1;
    knee.Node = 2;
    knee.InverseBind.M[2][3] = -1; // the knee is bound one unit up
    mesh.Joints = {hip, knee};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
            mesh.Positions.push_back({(col - 0.5f) * Width, 0, float(row)});
            mesh.Normals.push_back({0, -1, 0});
            mesh.Bones.push_back({0, 1, 0, 0});
            const float up = row * 0.5f;
            mesh.Weights.push_back({1 - up, up, 0, 0});
        }
    mesh.Triangles = {{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}};
    m.Meshes.push_back(mesh);
    const float s = std::sin(float(M_PI) / 4), c = std::cos(float(M_PI) / 4);
    TAnimClip bend;
    bend.Name = "bend";
    bend.Duration = 2;
    // The knee turns about x by 0, 90 and 0 degrees at 0, 1 and 2 s.
    bend.Channels.push_back(Channel(2, TAnimPath::Rotation, TAnimInterp::Linear, {0, 1, 2},
                                    {0, 0, 0, 1, s, 0, 0, c, 0, 0, 0, 1}));
    TAnimClip hop;
    hop.Name = "hop";
    hop.Duration = 1;
    hop.Channels.push_back(
        Channel(1, TAnimPath::Translation, TAnimInterp::Step, {0, 0.5f}, {0, 0, 0, 0, 0, 0.5f}));
    TAnimClip swell;
    swell.Name = "swell";
    swell.Duration = 1;
    // In-tangent, value, out-tangent a key.
    swell.Channels.push_back(Channel(2, TAnimPath::Scale, TAnimInterp::CubicSpline, {0, 1},
                                     {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 3, 3, 3, 0, 0, 0}));
    m.Clips = {bend, hop, swell};
    return m;
}

inline std::string Bytes(const TAnimModel& Model) {
    const std::vector<uint8_t> b = EncodeAnimModel(Model);
    return std::string(b.begin(), b.end());
}

} // namespace anim_files
