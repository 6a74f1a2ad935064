/*
 * Writes the game's material folder: GLSL sources, the script that declares the GPU programs, two
 * material scripts and the PNG textures they name. writeMaterials drives it, first saving the
 * fixed shader texts, then giving each recipe a script block from standardMaterial and an image
 * that saveImage fills by calling texel per pixel. The noise helpers underneath wrap at the
 * texture border, so a texture can repeat over neighbouring surfaces without a seam. The parts are
 * tied together by plain strings: program names, uniform names, texture unit numbers and the file
 * names from textureFileName must agree between the C++ code, the scripts and the shaders.
 */
#include "Materials.h"

#include "MeshBuilder.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace
{
// Side of a recipe texture in texels. The patterns below use cell sizes of 4, 8, 16 and 32, which
// divide 64, so a whole number of cells fits and the pattern repeats cleanly; another size has to
// keep that.
constexpr unsigned TEX = 64;

float clamp01(float v)
{
    // The argument order also settles NaN: std::max(0.0f, NaN) returns its first argument, so such
    // a value becomes 0.
    return std::min(1.0f, std::max(0.0f, v));
}

sf::Color toColor(const Rgb& c, float alpha = 1.0f)
{
    // Adding 0.5 before the cast rounds to the nearest byte, so 0.5 gives 128. Clamping comes
    // first because scale and mix may leave 0 to 1, and casting an out-of-range float to a byte is
    // undefined.
    return sf::Color(static_cast<sf::Uint8>(clamp01(c.r) * 255.0f + 0.5f),
        static_cast<sf::Uint8>(clamp01(c.g) * 255.0f + 0.5f), static_cast<sf::Uint8>(clamp01(c.b) * 255.0f + 0.5f),
        static_cast<sf::Uint8>(clamp01(alpha) * 255.0f + 0.5f));
}

Rgb mix(const Rgb& a, const Rgb& b, float t)
{
    // t is not clamped: 0 gives a, 1 gives b, and a value outside that range runs past them.
    // Callers with an unbounded weight clamp it first.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(const Rgb& a, float f)
{
    return {a.r * f, a.g * f, a.b * f};
}

// Smooth value noise that tiles over the texture (period in cells).
float valueNoise(float x, float y, uint32_t period, uint32_t seed)
{
    // The whole parts pick the lattice cell and the fractions tx and ty the place inside it.
    // floor, unlike a cast, also rounds negative coordinates downwards, so the fractions stay at 0
    // or above.
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto corner = [&](int32_t i, int32_t j) {
        // The C++ remainder keeps the sign of the dividend, so the period is added before the
        // second remainder: with period 4, cell -1 becomes 3. On the other side cell 3 + 1 becomes
        // 0, which makes the last cell blend into the first and lets the noise tile. A period of 0
        // would divide by zero.
        const uint32_t ci = static_cast<uint32_t>((static_cast<int32_t>(fx) + i) % static_cast<int32_t>(period) + period) % period;
        const uint32_t cj = static_cast<uint32_t>((static_cast<int32_t>(fy) + j) % static_cast<int32_t>(period) + period) % period;
        return hashUnit(ci, cj, seed);
    };
    // Smoothstep weights: their slope is 0 at both ends of a cell, so the lattice lines don't show
    // as creases, as they would with plain linear weights.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float a = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    const float b = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return a + (b - a) * sy;
}

// Fractal noise in [0, 1] at texel (x, y), tiling over the texture.
float fbm(unsigned x, unsigned y, uint32_t seed, uint32_t baseCells = 4, int octaves = 4)
{
    // norm collects the amplitudes so that the final division brings the sum back to the range of
    // a single octave. Four octaves add up to 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375.
    float sum = 0.0f, amplitude = 0.5f, norm = 0.0f;
    uint32_t cells = baseCells;
    for (int o = 0; o < octaves; ++o)
    {
        // Converts texels to cells so that the full width spans exactly "cells" cells. With 4
        // cells, texel 24 lies at 1.5; the same count goes to valueNoise as the period, and the
        // two must stay equal or the tiling breaks.
        const float u = static_cast<float>(x) * cells / TEX, v = static_cast<float>(y) * cells / TEX;
        // Each octave gets its own seed; with a shared one, lattice points with equal indices
        // would repeat their values from octave to octave.
        sum += valueNoise(u, v, cells, seed + static_cast<uint32_t>(o) * 7919u) * amplitude;
        norm += amplitude;
        amplitude *= 0.5f;
        // Doubling keeps the count whole, so finer octaves tile as well. Starting from 4 cells,
        // the fourth octave has 32, or 2 texels per cell.
        cells *= 2;
    }
    return sum / norm;
}

uint32_t nameSeed(const std::string& name)
{
    // The 32-bit FNV-1a hash: xor a byte, then multiply, with unsigned overflow wrapping as
    // intended. The same name gives the same seed on every platform, which std::hash does not
    // promise. The cast to uint8_t removes the difference between signed and unsigned char.
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// Colour of one texel, computed from its coordinates, the recipe and the seed alone, so texels can
// be evaluated in any order. Results may pass 1 in a channel; toColor clamps them.
Rgb texel(const MaterialRecipe& recipe, unsigned x, unsigned y, uint32_t seed)
{
    // Shared by the patterns as general unevenness. Patterns that need a second, independent noise
    // offset the seed, since the same seed and cell count would give the same shape again.
    const float n = fbm(x, y, seed);
    switch (recipe.mPattern)
    {
        case Pattern::flat:
            // The weight runs from 0 at n = 0 to 0.3 at n = 1, so the base colour dominates and
            // the detail colour just mottles it.
            return mix(recipe.mBase, recipe.mDetail, (n - 0.5f) * 0.3f + 0.15f);
        case Pattern::noise:
            return mix(recipe.mBase, recipe.mDetail, n);
        case Pattern::rock:
        {
            // Folds the noise about its middle: 0.5 gives a ridge of 1, while 0 and 1 give 0. The
            // lines where the noise crosses 0.5 become veins.
            const float ridge = 1.0f - std::fabs(fbm(x, y, seed + 11u, 4, 3) * 2.0f - 1.0f);
            // The eighth power keeps just the crest of the ridge, which makes the veins thin.
            // Brightness falls to 0.75 on a vein and rises to 1.1 away from it.
            return scale(mix(recipe.mBase, recipe.mDetail, n), 0.75f + 0.35f * (1.0f - std::pow(ridge, 8.0f)));
        }
        case Pattern::bricks:
        case Pattern::flagstones:
        {
            const bool flag = recipe.mPattern == Pattern::flagstones;
            // Bricks are 32 x 16 texels and flagstones 32 x 32. That makes 4 or 2 rows, an even
            // number in both cases, so the half-step shift of odd rows still matches where the
            // texture repeats vertically.
            const unsigned rowH = flag ? 32 : 16, colW = flag ? 32 : 32;
            const unsigned row = y / rowH;
            // Odd rows move by half a stone, 16 texels, and wrap. In row 1, x = 50 becomes 66 % 64
            // = 2, the first texel after the joint.
            const unsigned xs = (x + (row % 2) * colW / 2) % TEX;
            // Joints are the first two texels of a stone in both directions. The test uses the
            // shifted xs, so upright joints follow the staggering.
            const bool mortar = (y % rowH) < 2 || (xs % colW) < 2;
            if (mortar)
                return scale(recipe.mDetail, 0.6f + 0.2f * n);
            // One random value per stone gives it a shade of its own. The column comes from xs, so
            // a stone cut by the texture's edge matches on both sides: in an odd row, x = 48 to 63
            // and x = 0 to 15 both fall in column 0.
            const float brick = hashUnit(xs / colW, row, seed);
            return scale(recipe.mBase, 0.8f + 0.25f * brick + 0.15f * (n - 0.5f));
        }
        case Pattern::planks:
        {
            // Four planks of 16 texels run along y, and the first column of each is the dark gap.
            const unsigned plank = x / 16;
            const bool gap = (x % 16) == 0;
            // Three full waves fit into the height, so the grain meets itself at the top and
            // bottom. The noise bends the lines, and adding the plank number shifts the phase by
            // one radian per plank so that neighbours don't line up.
            const float grain = std::sin((static_cast<float>(y) / TEX * 6.2831853f * 3.0f) + n * 6.0f + plank) * 0.5f + 0.5f;
            return gap ? scale(recipe.mDetail, 0.5f) : mix(recipe.mBase, recipe.mDetail, grain * 0.35f + hashUnit(plank, seed) * 0.15f);
        }
        case Pattern::nuggets:
        case Pattern::crystals:
        {
            const Rgb ground = mix(recipe.mBase, scale(recipe.mBase, 0.6f), n);
            // A finer, separately seeded noise decides where the spots lie, independent of the
            // shading of the ground.
            const float spots = fbm(x, y, seed + 101u, 8, 2);
            // A higher threshold leaves less of the noise above it, so crystals cover less area
            // than nuggets would with the same seed.
            const float threshold = recipe.mPattern == Pattern::nuggets ? 0.62f : 0.66f;
            if (spots > threshold)
            {
                // Brightens from the rim of a spot to its middle. Full shine is reached 0.125
                // above the threshold, for nuggets at 0.745, and even then a mere 35 % of the
                // near-white is mixed in.
                const float shine = clamp01((spots - threshold) * 8.0f);
                return mix(recipe.mDetail, {1.0f, 1.0f, 0.95f}, shine * 0.35f);
            }
            return ground;
        }
        case Pattern::waves:
        {
            // Diagonal bands: x + y grows by 64 over one texture width or height, which adds two
            // whole waves, so the bands continue across the border.
            const float w = std::sin((static_cast<float>(x + y) / TEX) * 6.2831853f * 2.0f + n * 5.0f) * 0.5f + 0.5f;
            return mix(recipe.mBase, recipe.mDetail, w * 0.6f + n * 0.2f);
        }
        case Pattern::lava:
        {
            // The same fold as in the rock pattern, but here the crest lines glow in the detail
            // colour. The seed offset keeps the cracks apart from n.
            const float crack = 1.0f - std::fabs(fbm(x, y, seed + 7u, 4, 3) * 2.0f - 1.0f);
            // The cube with the factor 1.4 saturates once crack passes about 0.89, which gives a
            // solid core with a quick fall-off; without the clamp, mix would overshoot the detail
            // colour.
            return mix(recipe.mBase, recipe.mDetail, clamp01(std::pow(crack, 3.0f) * 1.4f));
        }
        case Pattern::checker:
            // Squares of 16 texels, 4 to a side; the even number keeps the alternation intact
            // across the border. The square at the origin takes the detail colour.
            return ((x / 16 + y / 16) % 2) ? recipe.mBase : recipe.mDetail;
        case Pattern::tiles:
        {
            const bool border = (x % 32) < 2 || (y % 32) < 2;
            // The inset covers texels 10 to 21 of a 32-texel tile, 12 wide and centred on 15.5.
            const bool inset = (x % 32) >= 10 && (x % 32) < 22 && (y % 32) >= 10 && (y % 32) < 22;
            if (border)
                return scale(recipe.mDetail, 0.7f);
            return inset ? mix(recipe.mDetail, recipe.mBase, n * 0.4f) : mix(recipe.mBase, scale(recipe.mBase, 0.8f), n);
        }
        case Pattern::scales:
        {
            const unsigned cx = x % 8, cy = y % 8;
            // Distance from the middle of the cell's upper edge, the point (4, 0). The subtraction
            // is unsigned and wraps for cx below 4, but the square wraps back to the right value:
            // cx = 1 gives 9. The farthest texel (0, 7) gives 1.008, hence the clamp below.
            const float d = std::sqrt(static_cast<float>((cx - 4) * (cx - 4) + (cy) * (cy))) / 8.0f;
            return mix(recipe.mBase, recipe.mDetail, clamp01(d) * 0.5f + n * 0.3f);
        }
        case Pattern::cloth:
        {
            // Checks of 2 x 2 texels, lighter or darker by a fixed 0.15, stand for crossing
            // threads.
            const float weave = ((x % 4 < 2) != (y % 4 < 2)) ? 0.15f : 0.0f;
            return mix(recipe.mBase, recipe.mDetail, weave + n * 0.25f);
        }
        case Pattern::metal:
        {
            // With 16 cells a cell is 4 texels, so stepping y by 8 jumps two whole cells per row.
            // Rows therefore differ sharply while the noise stays smooth along x, which gives
            // horizontal streaks; the rows repeat after 8.
            const float brushed = fbm(x, y * 8 % TEX, seed, 16, 2);
            // The top four rows get an extra 0.4 of the detail colour, a bright edge along one
            // side of the texture.
            return mix(recipe.mBase, recipe.mDetail, brushed * 0.5f + (y < 4 ? 0.4f : 0.0f));
        }
    }
    // Reached just when mPattern holds a value that no case handles.
    return recipe.mBase;
}

bool writeText(const std::string& fileName, const std::string& text)
{
    // Binary mode keeps line ends as "\n" on platforms that would otherwise translate them, so the
    // generated files are the same everywhere.
    std::ofstream file(fileName, std::ios::binary);
    file << text;
    // A file that could not be opened makes the insertion fail too, so testing the stream once
    // covers both.
    return static_cast<bool>(file);
}

// Fills an image by asking f for the colour at each (x, y), with y counted downwards from the top
// row, then saves it. SFML picks the format from the file name's extension, so names must end in
// ".png" for a PNG.
bool saveImage(const std::string& fileName, unsigned w, unsigned h, const std::function<sf::Color(unsigned, unsigned)>& f)
{
    sf::Image image;
    image.create(w, h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            image.setPixel(x, y, f(x, y));
    return image.saveToFile(fileName);
}

std::string num(float v)
{
    std::ostringstream s;
    // The stream starts with the global locale, which may write a decimal comma; the material
    // scripts need a point.
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

// Positions go on in two spaces. vPosition stays in object space and is compared with
// lightPosition, which PROGRAMS binds to object-space lights; vWorld pairs with lightWorldPosition
// for the shadow distances. Mixing the two would light moved or turned objects wrongly.
const char* const STANDARD_VERT = R"(#version 120
// Lit, textured surfaces of the game: tiles, objects and creatures.
attribute vec4 vertex;
attribute vec3 normal;
attribute vec4 uv0;
uniform mat4 worldViewProj;
uniform mat4 world;
// Where the shadow textures of the first three lights see this point (with shadows on).
uniform mat4 texViewProj[3];
// The world height from which gold shimmers upwards (raised in the editor).
uniform float height;
varying vec3 vPosition;
varying vec3 vNormal;
varying vec2 vUv;
varying float vShimmer;
varying float vHeight;
varying vec3 vWorld;
varying vec4 vShadow0;
varying vec4 vShadow1;
varying vec4 vShadow2;
void main()
{
    gl_Position = worldViewProj * vertex;
    vPosition = vertex.xyz;
    vNormal = normal;
    vUv = uv0.xy;
    vec4 worldPos = world * vertex;
    vWorld = worldPos.xyz;
    vShadow0 = texViewProj[0] * worldPos;
    vShadow1 = texViewProj[1] * worldPos;
    vShadow2 = texViewProj[2] * worldPos;
    vShimmer = clamp(worldPos.z - height, 0.0, 1.0);
    vHeight = clamp(worldPos.z, -0.5, 1.5);
}
)";

// A directional light has w = 0 in lightPosition, so toLight is then its direction and attenuation
// stays 1. For a point light an attenuation of 0.5 becomes 0.5^2.5 * 4, about 0.71, and the cap of
// 2.5 holds close surfaces back. The sky factor is 1.0 for a normal pointing up, 0.55 for a side
// and 0.1 for an underside. The dig mark is emissive red minus blue: yellow (1, 1, 0) gives 1 and
// switches off the ordinary glow, while a grey emissive gives 0. The defaults, seatColor alpha 0
// and ambient 1, leave the colour unchanged.
const char* const STANDARD_FRAG = R"(#version 120
// Up to three lights, per pixel, with a steeper fall-off than the lights' own so that each
// light leaves a pool; the ambient light comes from above (tops brighter than sides, wall
// tops brighter than floors). The seat colour tints claimed ground and walls; "ambient"
// brightens a creature under the mouse; "selfLight" shades a surface that no scene light
// reaches (the keeper hand) from a fixed direction. A yellow emissive colour is the dig mark.
// With shadows on, light i is held back where its shadow texture (a depth map drawn from the
// light, distances over SHADOW_RANGE) sees something nearer to the light than this point.
uniform sampler2D diffuseMap;
uniform sampler2D shadowMap0;
uniform sampler2D shadowMap1;
uniform sampler2D shadowMap2;
uniform vec4 shadowTexel;
uniform vec4 lightPosition[3];
uniform vec4 lightWorldPosition[3];
uniform vec4 lightDiffuse[3];
uniform vec4 lightAttenuation[3];
uniform vec4 ambientLight;
uniform vec4 surfaceAmbient;
uniform vec4 surfaceDiffuse;
uniform vec4 surfaceEmissive;
uniform vec4 seatColor;
uniform vec4 ambient;
uniform float shimmer;
uniform float selfLight;
uniform int shadowingEnabled;
varying vec3 vPosition;
varying vec3 vNormal;
varying vec2 vUv;
varying float vShimmer;
varying float vHeight;
varying vec3 vWorld;
varying vec4 vShadow0;
varying vec4 vShadow1;
varying vec4 vShadow2;
const float SHADOW_RANGE = 32.0;
// The share of the light that reaches this point: four samples round it, so edges are soft.
float lit(sampler2D map, vec4 coord, vec4 light, float bias)
{
    if (coord.w <= 0.0)
        return 1.0;
    vec2 uv = coord.xy / coord.w;
    if (uv.x <= 0.0 || uv.y <= 0.0 || uv.x >= 1.0 || uv.y >= 1.0)
        return 1.0;
    float depth = (distance(vWorld, light.xyz) - bias) / SHADOW_RANGE;
    vec2 o = shadowTexel.xy * 0.75;
    float sum = step(depth, texture2D(map, uv + vec2(-o.x, -o.y)).r);
    sum += step(depth, texture2D(map, uv + vec2(o.x, -o.y)).r);
    sum += step(depth, texture2D(map, uv + vec2(-o.x, o.y)).r);
    sum += step(depth, texture2D(map, uv + vec2(o.x, o.y)).r);
    return sum * 0.25;
}
void main()
{
    vec4 tex = texture2D(diffuseMap, vUv);
    vec3 n = normalize(vNormal);
    float shade[3];
    shade[0] = 1.0;
    shade[1] = 1.0;
    shade[2] = 1.0;
    if (shadowingEnabled > 0)
    {
        // A surface turned from the light needs a larger margin against shadowing itself.
        vec3 slope;
        for (int i = 0; i < 3; ++i)
            slope[i] = 1.0 - clamp(dot(n, normalize(lightPosition[i].xyz - vPosition * lightPosition[i].w)), 0.0, 1.0);
        vec3 bias = vec3(0.03) + slope * 0.12;
        shade[0] = lit(shadowMap0, vShadow0, lightWorldPosition[0], bias.x);
        shade[1] = lit(shadowMap1, vShadow1, lightWorldPosition[1], bias.y);
        shade[2] = lit(shadowMap2, vShadow2, lightWorldPosition[2], bias.z);
    }
    float mark = clamp(surfaceEmissive.r - surfaceEmissive.b, 0.0, 1.0);
    vec3 surfA = mix(surfaceAmbient.rgb, vec3(1.0), mark);
    vec3 surfD = mix(surfaceDiffuse.rgb, vec3(1.0), mark);
    vec3 emissive = surfaceEmissive.rgb * (1.0 - mark);
    float sky = 0.55 + 0.45 * n.z;
    vec3 light = ambientLight.rgb * surfA * sky * (0.9 + 0.6 * vHeight);
    for (int i = 0; i < 3; ++i)
    {
        vec3 toLight = lightPosition[i].xyz - vPosition * lightPosition[i].w;
        float d = length(toLight);
        float att = 1.0;
        if (lightPosition[i].w > 0.0)
        {
            att = 1.0 / max(lightAttenuation[i].y + lightAttenuation[i].z * d + lightAttenuation[i].w * d * d, 0.001);
            att = min(pow(att, 2.5) * 4.0, 2.5);
        }
        light += lightDiffuse[i].rgb * surfD * max(dot(n, toLight / max(d, 0.0001)), 0.0) * att * shade[i];
    }
    vec3 key = normalize(vec3(-0.4, 0.6, 0.7));
    light += vec3(selfLight) * (0.35 + 0.75 * max(dot(n, key), 0.0));
    vec3 c = tex.rgb * (light + emissive);
    c *= 1.0 + vShimmer * shimmer;
    c *= vec3(1.0) + (ambient.rgb - vec3(1.0)) * 0.1;
    c = mix(c, c * (vec3(0.55) + seatColor.rgb * 0.9), seatColor.a * 0.45);
    // The dig mark: a warm frame round the top of the block and a faint tint elsewhere, so
    // that a marked dirt wall never passes for gold.
    float frame = smoothstep(0.34, 0.42, max(abs(vPosition.x), abs(vPosition.y))) * step(0.5, n.z);
    c = mix(c, c * 0.8 + vec3(0.3, 0.24, 0.05), mark * (0.16 + 0.6 * frame));
    gl_FragColor = vec4(c, tex.a * surfaceDiffuse.a);
}
)";

const char* const SHADOW_CASTER_VERT = R"(#version 120
// Shadow textures: every caster drawn from the light (the shadow camera) with its distance
// from the light, which the lit materials compare with their own.
attribute vec4 vertex;
uniform mat4 worldViewProj;
uniform mat4 world;
varying vec3 vWorld;
void main()
{
    gl_Position = worldViewProj * vertex;
    vWorld = (world * vertex).xyz;
}
)";

// Stores distance as a fraction of SHADOW_RANGE, so a caster 8 units away writes 0.25.
// STANDARD_FRAG divides by a constant of its own with the same value; change both together or the
// comparison in lit goes wrong.
const char* const SHADOW_CASTER_FRAG = R"(#version 120
uniform vec4 cameraPosition;
varying vec3 vWorld;
const float SHADOW_RANGE = 32.0;
void main()
{
    float depth = distance(vWorld, cameraPosition.xyz) / SHADOW_RANGE;
    gl_FragColor = vec4(depth, depth, depth, 1.0);
}
)";

// A dot product with a row of the world matrix gives one world coordinate, translation included
// because vertex.w is 1; the normal uses the xyz parts alone, so it is turned but not moved.
// vLocal packs the object-space x and y with the normal's z, which is what the dig frame in
// DIRT_INSTANCED_FRAG needs. Light comes from one fixed direction and lies between 0.45 and 1.0.
const char* const INSTANCED_VERT = R"(#version 120
// Hardware instancing (basic): the instance's world matrix comes as three rows in uv1..uv3;
// the dirt blocks of unexplored tiles get their dig mark in uv4.
attribute vec4 vertex;
attribute vec3 normal;
attribute vec4 uv0;
attribute vec4 uv1;
attribute vec4 uv2;
attribute vec4 uv3;
attribute vec4 uv4;
uniform mat4 viewProjMatrix;
varying vec2 vUv;
varying float vLight;
varying vec4 vMark;
varying vec3 vLocal;
void main()
{
    vLocal = vec3(vertex.xy, normal.z);
    vec4 worldPos = vec4(dot(uv1, vertex), dot(uv2, vertex), dot(uv3, vertex), 1.0);
    vec3 worldNormal = normalize(vec3(dot(uv1.xyz, normal), dot(uv2.xyz, normal), dot(uv3.xyz, normal)));
    gl_Position = viewProjMatrix * worldPos;
    vUv = uv0.xy;
    vLight = 0.45 + 0.55 * max(dot(worldNormal, normalize(vec3(0.3, -0.5, 1.0))), 0.0);
    vMark = uv4;
}
)";

// The frame limits 0.34 and 0.42 repeat those of STANDARD_FRAG, so marks on both kinds of block
// line up; keep them in step. A mark alpha of 0 leaves the dirt colour as it is.
const char* const DIRT_INSTANCED_FRAG = R"(#version 120
uniform sampler2D diffuseMap;
varying vec2 vUv;
varying float vLight;
varying vec4 vMark;
varying vec3 vLocal;
void main()
{
    vec3 c = texture2D(diffuseMap, vUv).rgb * vLight * 0.35;
    // The dig mark, as on the lit tiles: a frame round the top, a faint tint elsewhere.
    float frame = smoothstep(0.34, 0.42, max(abs(vLocal.x), abs(vLocal.y))) * step(0.5, vLocal.z);
    c = mix(c, vMark.rgb * 0.6, vMark.a * (0.12 + 0.45 * frame));
    gl_FragColor = vec4(c, 1.0);
}
)";

// The cloud's alpha is raised by 0.35 so that thin places still veil what lies behind.
// FogCloud.png, written in writeMaterials, has an alpha of at most 85 / 255, so the sum runs from
// 0.35 to about 0.68, below the cap of 0.9.
const char* const FOG_INSTANCED_FRAG = R"(#version 120
uniform sampler2D cloudMap;
uniform vec4 fogColour;
varying vec2 vUv;
varying float vLight;
varying vec4 vMark;
void main()
{
    vec4 cloud = texture2D(cloudMap, vUv);
    gl_FragColor = vec4(fogColour.rgb * (0.6 + 0.4 * cloud.b) + vMark.rgb * 0.0, clamp(0.35 + cloud.a, 0.0, 0.9) * fogColour.a);
}
)";

const char* const CLOUD_VERT = R"(#version 120
attribute vec4 vertex;
attribute vec4 uv0;
uniform mat4 worldViewProj;
varying vec2 vUv;
void main()
{
    gl_Position = worldViewProj * vertex;
    vUv = uv0.xy;
}
)";

// Wrapping the lattice with mod, at a period that doubles along with the frequency, lets the
// result tile over uv 0 to 1. The five amplitudes add up to 0.96875, so the blue channel stays
// below 1.
const char* const CLOUD_FRAG = R"(#version 120
// Tiling fractal noise for the clouds over unexplored tiles; mostly in the blue channel,
// from which the alpha is taken afterwards.
varying vec2 vUv;
float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}
float noise(vec2 p, float period)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 s = f * f * (3.0 - 2.0 * f);
    float a = hash(mod(i, period));
    float b = hash(mod(i + vec2(1.0, 0.0), period));
    float c = hash(mod(i + vec2(0.0, 1.0), period));
    float d = hash(mod(i + vec2(1.0, 1.0), period));
    return mix(mix(a, b, s.x), mix(c, d, s.x), s.y);
}
void main()
{
    float v = 0.0;
    float amplitude = 0.5;
    float period = 8.0;
    for (int o = 0; o < 5; ++o)
    {
        v += noise(vUv * period, period) * amplitude;
        amplitude *= 0.5;
        period *= 2.0;
    }
    gl_FragColor = vec4(v * 0.5, v * 0.7, v, 1.0);
}
)";

// Smooth normals matter here: where vertices at one position carry different normals, the shell
// would split open along the edge. "center" is in object space, like the vertex.
const char* const ENLARGE_VERT = R"(#version 120
// Outline pass: the surface pushed out along its (smooth) normals and a little from its
// centre, a shell of even width drawn with its front faces culled, so that only a rim
// around the model shows.
attribute vec4 vertex;
attribute vec3 normal;
uniform vec3 center;
uniform mat4 worldViewProj;
void main()
{
    vec3 p = vertex.xyz + normalize(normal) * 0.02 + (vertex.xyz - center) * 0.02;
    gl_Position = worldViewProj * vec4(p, 1.0);
}
)";

const char* const CUSTOM_COLOR_FRAG = R"(#version 120
uniform vec4 color;
uniform vec4 ambient;
void main()
{
    gl_FragColor = vec4(clamp(color.rgb * 0.5 + ambient.rgb * 0.5, 0.0, 1.0), 1.0);
}
)";

// The sources are the file names that writeMaterials uses. The int values of the sampler
// parameters are texture unit numbers: 0 is the material's own texture and 1 to 3 the shadow
// textures, in the order standardMaterial writes them. shadowTexel takes its size from unit 1 and
// serves all three shadow maps, so they need equal sizes. Shadows, shimmer and self light default
// to 0, so a material or the running game has to switch them on.
const char* const PROGRAMS = R"(// GLSL programs of the game's generated materials.
vertex_program BD/StandardVP glsl
{
    source BDStandard.vert
    default_params
    {
        param_named_auto worldViewProj worldviewproj_matrix
        param_named_auto world world_matrix
        param_named_auto texViewProj texture_viewproj_matrix_array 3
        param_named height float 0
    }
}

fragment_program BD/StandardFP glsl
{
    source BDStandard.frag
    default_params
    {
        param_named diffuseMap int 0
        param_named shadowMap0 int 1
        param_named shadowMap1 int 2
        param_named shadowMap2 int 3
        param_named_auto shadowTexel inverse_texture_size 1
        param_named_auto lightPosition light_position_object_space_array 3
        param_named_auto lightWorldPosition light_position_array 3
        param_named_auto lightDiffuse light_diffuse_colour_array 3
        param_named_auto lightAttenuation light_attenuation_array 3
        param_named_auto ambientLight ambient_light_colour
        param_named_auto surfaceAmbient surface_ambient_colour
        param_named_auto surfaceDiffuse surface_diffuse_colour
        param_named_auto surfaceEmissive surface_emissive_colour
        param_named seatColor float4 0 0 0 0
        param_named ambient float4 1 1 1 1
        param_named shimmer float 0
        param_named selfLight float 0
        param_named shadowingEnabled int 0
    }
}

vertex_program BD/ShadowCasterVP glsl
{
    source BDShadowCaster.vert
    default_params
    {
        param_named_auto worldViewProj worldviewproj_matrix
        param_named_auto world world_matrix
    }
}

fragment_program BD/ShadowCasterFP glsl
{
    source BDShadowCaster.frag
    default_params
    {
        param_named_auto cameraPosition camera_position
    }
}

vertex_program BD/InstancedVP glsl
{
    source BDInstanced.vert
    default_params
    {
        param_named_auto viewProjMatrix viewproj_matrix
    }
}

fragment_program BD/DirtInstancedFP glsl
{
    source BDDirtInstanced.frag
    default_params
    {
        param_named diffuseMap int 0
    }
}

fragment_program BD/FogInstancedFP glsl
{
    source BDFogInstanced.frag
    default_params
    {
        param_named cloudMap int 0
        param_named fogColour float4 0.12 0.1 0.14 1
    }
}

vertex_program BD/CloudVP glsl
{
    source BDCloud.vert
    default_params
    {
        param_named_auto worldViewProj worldviewproj_matrix
    }
}

fragment_program BD/CloudFP glsl
{
    source BDCloud.frag
}
)";

// Builds the script block of one recipe. The parameters written here override the defaults in
// PROGRAMS, and a recipe that doesn't ask for an effect writes no line and keeps the default of 0.
std::string standardMaterial(const MaterialRecipe& recipe)
{
    // One value fills red, green and blue, so red minus blue is 0 and the shader treats it as
    // plain glow, not as a dig mark.
    const float e = recipe.mEmissive;
    std::ostringstream s;
    s << "material " << recipe.mName << "\n{\n    technique\n    {\n        pass\n        {\n"
      << "            illumination_stage decal\n"
      << "            ambient 1 1 1 1\n            diffuse 1 1 1 1\n            specular 0 0 0 1 1\n"
      << "            emissive " << num(e) << " " << num(e) << " " << num(e) << " 1\n"
      << "            vertex_program_ref BD/StandardVP\n            {\n"
      << "            }\n            fragment_program_ref BD/StandardFP\n            {\n";
    if (recipe.mHeightParam)
        s << "                param_named shimmer float 0.35\n";
    if (recipe.mSelfLight > 0.0f)
        s << "                param_named selfLight float " << num(recipe.mSelfLight) << "\n";
    // This texture unit must come first, because diffuseMap reads unit 0. The three shadow units
    // that follow become 1 to 3.
    s << "            }\n            texture_unit\n            {\n                texture "
      << textureFileName(recipe.mName) << "\n                filtering trilinear\n            }\n";
    // The shadow textures of the first three lights, bound by the engine when shadows are on.
    for (int i = 0; i < 3; ++i)
        s << "            texture_unit\n            {\n                content_type shadow\n"
          << "                tex_address_mode clamp\n                filtering none\n            }\n";
    s << "        }\n    }\n}\n\n";
    return s.str();
}

// Materials drawn without the game's lighting: markers, overlays, the debug drawer.
const char* const SPECIAL_MATERIALS = R"(// Materials of the renderer's own objects.
// What casts a shadow is drawn into the shadow textures with this (distance from the light).
material BD/ShadowCaster
{
    technique
    {
        pass
        {
            vertex_program_ref BD/ShadowCasterVP
            {
            }
            fragment_program_ref BD/ShadowCasterFP
            {
            }
        }
    }
}

material DirtInstanced
{
    technique
    {
        pass
        {
            vertex_program_ref BD/InstancedVP
            {
            }
            fragment_program_ref BD/DirtInstancedFP
            {
            }
            texture_unit
            {
                texture Dirt.png
                filtering trilinear
            }
        }
    }
}

material Fog
{
    technique
    {
        pass
        {
            scene_blend alpha_blend
            depth_write off
            vertex_program_ref BD/InstancedVP
            {
            }
            fragment_program_ref BD/FogInstancedFP
            {
            }
            texture_unit
            {
                texture FogCloud.png
                filtering trilinear
            }
        }
    }
}

material CloudGenerate
{
    technique
    {
        pass
        {
            lighting off
            vertex_program_ref BD/CloudVP
            {
            }
            fragment_program_ref BD/CloudFP
            {
            }
        }
    }
}

material ZPrePass
{
    technique
    {
        pass
        {
            lighting off
            colour_write off
        }
    }
}

material Examples/Smoke
{
    technique
    {
        pass
        {
            lighting off
            scene_blend alpha_blend
            depth_write off
            diffuse vertexcolour
            texture_unit
            {
                texture SmokePuff.png
                tex_address_mode clamp
            }
            texture_unit
            {
                texture SmokeScreen.png
                colour_op modulate
            }
        }
    }
}

// Debug geometry (editor selection boxes): unlit, coloured per vertex, see-through fills.
material debug_draw
{
    technique
    {
        pass
        {
            lighting off
            scene_blend alpha_blend
            depth_write off
            cull_hardware none
            ambient vertexcolour
            diffuse vertexcolour
        }
    }
}

material Background
{
    technique
    {
        pass
        {
            lighting off
            depth_check off
            depth_write off
            texture_unit
            {
                texture MenuBackground.png
                tex_address_mode clamp
            }
        }
    }
}

material SquareSelector
{
    technique
    {
        pass
        {
            lighting off
            scene_blend alpha_blend
            depth_write off
            diffuse 1 0.9 0.2 0.7
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 1 0.9 0.2
                alpha_op_ex source1 src_manual src_current 0.7
            }
        }
    }
}

material VisionMarker
{
    technique
    {
        pass
        {
            lighting off
            scene_blend alpha_blend
            depth_write off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.3 0.9 1
                alpha_op_ex source1 src_manual src_current 0.5
            }
        }
    }
}

material LampGlow
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 1 0.85 0.45
            }
        }
    }
}
)";

// Script block for a flat picture drawn over the scene: without the depth check, walls in front
// don't hide it. Unfiltered sampling keeps the texels sharp, and clamping stops the opposite edge
// from bleeding in.
std::string overlayMaterial(const std::string& name)
{
    std::ostringstream s;
    s << "material " << name << "\n{\n    technique\n    {\n        pass\n        {\n"
      << "            lighting off\n            depth_check off\n            depth_write off\n"
      << "            scene_blend alpha_blend\n            texture_unit\n            {\n                texture "
      << textureFileName(name) << "\n                tex_address_mode clamp\n                filtering none\n"
      << "            }\n        }\n    }\n}\n\n";
    return s.str();
}

// Health bar of a creature overlay: bucket 0 is full health, 7 is dead.
sf::Color healthBarTexel(int bucket, unsigned x, unsigned y)
{
    // A frame of two texels round the 64 x 16 image, which leaves 60 x 12 for the bar.
    if (y < 2 || y >= 14 || x < 2 || x >= 62)
        return sf::Color(10, 10, 10, 220);
    // Bucket 3 gives 4 / 7, about 0.57 of the width. Since t steps by 1 / 60, the columns x = 2 to
    // 36 are then filled and the rest is dark.
    const float fill = (7.0f - static_cast<float>(bucket)) / 7.0f;
    const float t = static_cast<float>(x - 2) / 60.0f;
    if (t > fill)
        return sf::Color(40, 40, 40, 160);
    return sf::Color(255, 255, 255, 255);
}

// Status icons: a coloured disc with a simple mark per state bit.
sf::Color statusIconTexel(unsigned bit, unsigned x, unsigned y)
{
    // The table has one colour for each of the ten bits that writeMaterials asks for. Bar lengths
    // repeat after five, so bits 0 and 5 have the same bar and are told apart by colour.
    static const Rgb colours[10] = {{0.9f, 0.5f, 0.1f}, {0.9f, 0.1f, 0.1f}, {0.3f, 0.6f, 1.0f}, {0.3f, 0.9f, 0.4f},
        {0.7f, 0.7f, 0.7f}, {0.8f, 0.6f, 0.3f}, {0.4f, 0.3f, 0.9f}, {1.0f, 1.0f, 0.3f}, {0.5f, 0.5f, 0.5f},
        {0.9f, 0.3f, 0.8f}};
    // 15.5 is the middle of a 32-texel image, between texels 15 and 16, so the disc is
    // symmetrical. Beyond radius 15 it is transparent, and from 13 to 15 lies a dark rim.
    const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > 15.0f)
        return sf::Color(0, 0, 0, 0);
    if (d > 13.0f)
        return sf::Color(20, 20, 20, 255);
    const Rgb c = colours[bit % 10];
    // A bar per bit index so that icons of the same colour family stay apart.
    const bool mark = std::fabs(dy) < 3.0f && std::fabs(dx) < 2.0f + static_cast<float>(bit % 5) * 2.0f;
    // The bar is 6 texels high; its width grows from 4 for bit 0 to 20 for bit 4.
    return toColor(mark ? Rgb{1, 1, 1} : c);
}
}

// Turns a material name into its image name, for the scripts as well as for the saved files, so
// that the two agree. A slash would be read as a folder, so "A/B" becomes "A_B.png"; a material
// named "A_B" would share that file, so names must differ in more than this.
std::string textureFileName(const std::string& materialName)
{
    std::string name = materialName;
    std::replace(name.begin(), name.end(), '/', '_');
    return name + ".png";
}

// The folder is joined directly to the file names, so it must end with a separator. Returns false
// when one or more files failed, without saying which.
bool writeMaterials(const std::string& folder, const std::vector<MaterialRecipe>& materials)
{
    bool ok = true;
    // The write stands left of "&& ok" so that it runs even after an earlier failure. Swapping the
    // operands would skip the remaining files.
    ok = writeText(folder + "BDStandard.vert", STANDARD_VERT) && ok;
    ok = writeText(folder + "BDStandard.frag", STANDARD_FRAG) && ok;
    ok = writeText(folder + "BDShadowCaster.vert", SHADOW_CASTER_VERT) && ok;
    ok = writeText(folder + "BDShadowCaster.frag", SHADOW_CASTER_FRAG) && ok;
    ok = writeText(folder + "BDInstanced.vert", INSTANCED_VERT) && ok;
    ok = writeText(folder + "BDDirtInstanced.frag", DIRT_INSTANCED_FRAG) && ok;
    ok = writeText(folder + "BDFogInstanced.frag", FOG_INSTANCED_FRAG) && ok;
    ok = writeText(folder + "BDCloud.vert", CLOUD_VERT) && ok;
    ok = writeText(folder + "BDCloud.frag", CLOUD_FRAG) && ok;
    ok = writeText(folder + "Enlarge.vert", ENLARGE_VERT) && ok;
    ok = writeText(folder + "Custom_color.frag", CUSTOM_COLOR_FRAG) && ok;
    ok = writeText(folder + "Barrowdeep.program", PROGRAMS) && ok;

    std::string script = "// Generated materials of the game: tiles, objects, creatures.\n\n";
    // Recipe names must be unique: a repeated name would declare the material twice and overwrite
    // the first image.
    for (const MaterialRecipe& recipe : materials)
    {
        script += standardMaterial(recipe);
        // Seeding from the name gives each material its own noise and the same picture on each
        // run, whatever its place in the list. Renaming a material changes its look.
        const uint32_t seed = nameSeed(recipe.mName);
        ok = saveImage(folder + textureFileName(recipe.mName), TEX, TEX,
                 [&](unsigned x, unsigned y) { return toColor(texel(recipe, x, y, seed)); })
            && ok;
    }
    ok = writeText(folder + "Barrowdeep.material", script) && ok;

    // The DirtInstanced material in this text uses Dirt.png, which is written here just when a
    // recipe is named "Dirt".
    std::string special = SPECIAL_MATERIALS;
    // Eight buckets, 0 to 7, matching the divisor 7 in healthBarTexel; change them together.
    for (int bucket = 0; bucket < 8; ++bucket)
    {
        const std::string name = "CreatureOverlay" + std::to_string(bucket);
        special += overlayMaterial(name);
        ok = saveImage(folder + textureFileName(name), 64, 16,
                 [&](unsigned x, unsigned y) { return healthBarTexel(bucket, x, y); })
            && ok;
    }
    for (unsigned bit = 0; bit < 10; ++bit)
    {
        // The name carries the bit's value, not its index: bit 3 gives "CreatureOverlayStatus_8",
        // and the last one ends in 512.
        const std::string name = "CreatureOverlayStatus_" + std::to_string(1u << bit);
        special += overlayMaterial(name);
        ok = saveImage(folder + textureFileName(name), 32, 32,
                 [&](unsigned x, unsigned y) { return statusIconTexel(bit, x, y); })
            && ok;
    }
    ok = writeText(folder + "BarrowdeepSpecial.material", special) && ok;

    // Textures of the special materials.
    ok = saveImage(folder + "FogCloud.png", TEX, TEX, [](unsigned x, unsigned y) {
        // A fixed seed, so the cloud is the same on each run.
        const float n = fbm(x, y, 77u);
        // The noise goes into blue, which the fog shader reads for brightness, and at a third of
        // the strength into alpha, which sets how dense the fog is.
        return sf::Color(40, 50, static_cast<sf::Uint8>(n * 255.0f), static_cast<sf::Uint8>(n * 85.0f));
    }) && ok;
    ok = saveImage(folder + "SmokePuff.png", TEX, TEX, [](unsigned x, unsigned y) {
        // Offsets from the image centre, where 1 is a radius of 32 texels.
        const float dx = (static_cast<float>(x) - 31.5f) / 32.0f, dy = (static_cast<float>(y) - 31.5f) / 32.0f;
        // Fades linearly from the centre to nothing at that radius. In the corners the distance
        // exceeds 1 and the clamp keeps alpha at 0; the noise then varies the rest between 60 and
        // 100 %.
        const float a = clamp01(1.0f - std::sqrt(dx * dx + dy * dy)) * (0.6f + 0.4f * fbm(x, y, 5u));
        return sf::Color(200, 200, 200, static_cast<sf::Uint8>(a * 255.0f));
    }) && ok;
    // Plain white, so the modulate step in Examples/Smoke leaves the puff's colour unchanged.
    ok = saveImage(folder + "SmokeScreen.png", 4, 4, [](unsigned, unsigned) { return sf::Color::White; }) && ok;
    ok = saveImage(folder + "MenuBackground.png", 256, 256, [](unsigned x, unsigned y) {
        const float t = static_cast<float>(y) / 255.0f;
        // Dividing by 4 maps 256 pixels onto the 64 texels that fbm covers, so the noise spans the
        // picture once, in blocks of 4 x 4 pixels.
        const float n = fbm(x / 4, y / 4, 31u);
        // The weights 0.7 and 0.3 add up to 1, so the mix stays between the two colours. Row 0 is
        // the top, so the picture goes from near black there to a warm brown at the bottom.
        const Rgb c = mix(Rgb{0.05f, 0.04f, 0.06f}, Rgb{0.22f, 0.14f, 0.08f}, t * 0.7f + n * 0.3f);
        return toColor(c);
    }) && ok;
    return ok;
}
