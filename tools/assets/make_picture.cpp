// make_picture OUT: renders the show's picture, a ringed planet rising over
// mountains and a lake at night, and writes it as "pic.dat", a 320 x 200 PCX
// file with 256 colours.
//
// The palette is a handful of smooth colour ramps; every pixel is rendered as
// a position along one ramp and an 8 x 8 ordered dither picks the entry, so
// the gradients stay smooth in 256 colours. Everything is computed from fixed
// numbers: the same build gives the same file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pcx_check.h"
#include "pcx_encoder.h"

namespace {

constexpr int W = pcx::kWidth, H = pcx::kHeight;

struct Rgb {
  double r, g, b;
};

// A ramp: palette entries [first, first + size), filled from colour stops.
struct Ramp {
  int first, size;
  std::vector<Rgb> stops;
};

enum RampId { kSky, kPlanet, kFarHills, kNearHills, kLights, kStars, kRampCount };

const Ramp kRamps[kRampCount] = {
    // Night sky, from the zenith down to the glow over the horizon.
    {1,
     88,
     {{2, 3, 14},
      {8, 10, 40},
      {28, 18, 72},
      {70, 32, 100},
      {150, 60, 112},
      {222, 112, 104},
      {252, 180, 120}}},
    // The gas giant and its rings: deep shadow to sunlit cream.
    {89, 64, {{6, 4, 16}, {40, 20, 40}, {110, 52, 48}, {184, 104, 60}, {232, 168, 104}, {255, 232, 190}}},
    // Far mountains in the haze.
    {153, 32, {{14, 10, 36}, {36, 24, 70}, {70, 44, 104}, {118, 72, 128}}},
    // Near mountains and the shore, almost black, a cold rim on the lit side.
    {185, 32, {{1, 1, 6}, {8, 8, 22}, {20, 22, 48}, {44, 52, 90}}},
    // Windows and lamps of the village on the shore.
    {217, 24, {{30, 10, 4}, {120, 50, 10}, {230, 140, 40}, {255, 230, 150}}},
    // Stars, dim blue to white.
    {241, 15, {{40, 48, 90}, {120, 130, 180}, {255, 255, 255}}},
};

Rgb Lerp(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

std::vector<uint8_t> MakePalette() {
  std::vector<uint8_t> pal(768, 0);
  for (const Ramp& ramp : kRamps) {
    for (int i = 0; i < ramp.size; ++i) {
      const double t = static_cast<double>(i) / (ramp.size - 1) * (ramp.stops.size() - 1);
      const int k = std::min(static_cast<int>(t), static_cast<int>(ramp.stops.size()) - 2);
      const Rgb c = Lerp(ramp.stops[k], ramp.stops[k + 1], t - k);
      uint8_t* e = &pal[3 * (ramp.first + i)];
      e[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0, 255.0)));
      e[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0, 255.0)));
      e[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0, 255.0)));
    }
  }
  // Entry 0 is used by no pixel of the picture, but the picture scene paints
  // a 19 x 19 square of it into the top-left corner: the zenith's colour
  // hides that square in the sky.
  std::copy(pal.begin() + 3 * kRamps[kSky].first, pal.begin() + 3 * kRamps[kSky].first + 3, pal.begin());
  return pal;
}

// 8 x 8 Bayer thresholds in [0, 1).
double Bayer(int x, int y) {
  static const int m[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  return (m[y & 7][x & 7] + 0.5) / 64.0;
}

// Integer hash noise: the same on every machine.
uint32_t Hash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
double Hash01(uint32_t a, uint32_t b) { return (Hash(a, b) >> 8) / 16777216.0; }

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise along one axis, summed over octaves: the mountain ridges.
double Ridge(double x, uint32_t seed) {
  double sum = 0, amp = 1, freq = 1.0 / 64, norm = 0;
  for (int o = 0; o < 6; ++o) {
    const double p = x * freq;
    const double i = std::floor(p);
    const double f = Smooth(p - i);
    const auto n = static_cast<uint32_t>(static_cast<int32_t>(i) + 1000);
    const double a = Hash01(n, seed + o), b = Hash01(n + 1, seed + o);
    sum += amp * (a + (b - a) * f);
    norm += amp;
    amp *= 0.5;
    freq *= 2;
  }
  return sum / norm;
}

// Two-dimensional value noise for the planet's storms and the sky's veil.
double Noise2(double x, double y, uint32_t seed) {
  const double ix = std::floor(x), iy = std::floor(y);
  const double fx = Smooth(x - ix), fy = Smooth(y - iy);
  const auto nx = static_cast<uint32_t>(static_cast<int32_t>(ix) + 4096);
  const auto ny = static_cast<uint32_t>(static_cast<int32_t>(iy) + 4096);
  auto v = [&](uint32_t a, uint32_t b) { return Hash01(a * 7919u + b, seed); };
  const double a = v(nx, ny), b = v(nx + 1, ny), c = v(nx, ny + 1), d = v(nx + 1, ny + 1);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}
double Fbm(double x, double y, uint32_t seed) {
  double sum = 0, amp = 0.5;
  for (int o = 0; o < 4; ++o) {
    sum += amp * Noise2(x, y, seed + o);
    x *= 2.03;
    y *= 2.03;
    amp *= 0.5;
  }
  return sum / 0.9375;
}

// A rendered point: a ramp and a position along it, 0 to 1.
struct Shade {
  RampId ramp;
  double t;
};

constexpr double kHorizon = 150;  // the lake's edge
constexpr double kPlanetX = 214, kPlanetY = 64, kPlanetR = 42;
constexpr double kRingTilt = -0.32;  // radians, the rings' slant on screen
constexpr double kRingFlat = 0.26;   // how far the ring ellipse is squashed

double FarHillTop(double x) {
  return 104 + 40 * Ridge(x + 37, 11) - 12 * std::exp(-std::pow((x - 70) / 60, 2));
}
double NearHillTop(double x) {
  return 128 + 24 * Ridge(x * 1.4 + 300, 23) + 6 * std::exp(-std::pow((x - 250) / 50, 2));
}

double Sky(double x, double y) {
  double t = std::pow(std::clamp(y / kHorizon, 0.0, 1.0), 1.6) * 0.82;
  // The glow of a sun gone down behind the far hills on the left.
  t += 0.30 * std::exp(-std::pow((x - 80) / 110, 2) - std::pow((kHorizon - y) / 48, 2));
  // A faint veil of high cloud across the upper sky.
  const double veil = Fbm(x / 46, y / 14, 5);
  t += 0.10 * std::max(0.0, veil - 0.45) * std::exp(-std::pow((y - 40) / 30, 2));
  return std::clamp(t, 0.0, 1.0);
}

// Ring density along the ring's radius (in planet radii): bands and a gap.
double RingDensity(double r) {
  if (r < 1.32 || r > 2.15) return 0;
  double d = 0.6 + 0.25 * std::sin(r * 30) + 0.15 * std::sin(r * 61 + 1);
  if (r > 1.70 && r < 1.78) d *= 0.1;  // the dark gap between inner and outer ring
  const double edge = std::min(r - 1.32, 2.15 - r) / 0.05;
  return std::clamp(d, 0.0, 1.0) * std::min(1.0, edge);
}

// The planet's light comes from the low sun on the left.
const double kLight[3] = {-0.78, 0.22, 0.58};

bool Planet(double x, double y, double& t) {
  const double dx = (x - kPlanetX) / kPlanetR, dy = (y - kPlanetY) / kPlanetR;
  const double rr = dx * dx + dy * dy;
  if (rr >= 1) return false;
  const double dz = std::sqrt(1 - rr);
  const double len = std::sqrt(kLight[0] * kLight[0] + kLight[1] * kLight[1] + kLight[2] * kLight[2]);
  const double lit = (dx * kLight[0] + dy * kLight[1] + dz * kLight[2]) / len;
  // Latitude along the ring plane's slant, so the bands follow the rings.
  const double lat = dy * std::cos(kRingTilt) - dx * std::sin(kRingTilt);
  const double lon = std::atan2(dx, dz);
  const double swirl = Fbm(lon * 3 + 10, lat * 9, 41);
  const double bands = 0.78 + 0.14 * std::sin(lat * 17 + swirl * 3) + 0.08 * std::sin(lat * 41 + swirl * 6);
  // A soft terminator and a little light scattered back from the sky.
  const double day = std::clamp((lit + 0.12) / 1.12, 0.0, 1.0);
  t = std::clamp(0.04 + 0.96 * std::pow(day, 0.85) * bands, 0.0, 1.0);
  // The limb darkens a little.
  t *= 0.75 + 0.25 * std::pow(dz, 0.4);
  return true;
}

// The rings in screen space: their position in the ring plane, the distance
// from the planet's centre in planet radii, and whether the point lies in
// front of the planet (the lower half of the ellipse).
bool Ring(double x, double y, double& t, bool& in_front) {
  const double dx = x - kPlanetX, dy = y - kPlanetY;
  const double u = dx * std::cos(kRingTilt) + dy * std::sin(kRingTilt);
  const double v = -dx * std::sin(kRingTilt) + dy * std::cos(kRingTilt);
  const double r = std::sqrt(u * u + (v / kRingFlat) * (v / kRingFlat)) / kPlanetR;
  const double d = RingDensity(r);
  if (d <= 0) return false;
  in_front = v > 0;
  // The sunlit left side of the rings is bright, the right side fades, and
  // the planet's shadow falls on the rings behind it.
  double light = 0.35 + 0.55 * std::clamp(0.5 - u / (2.2 * kPlanetR), 0.0, 1.0);
  if (!in_front && u > 0 && std::fabs(v) < kPlanetR * 0.9) light *= 0.25;
  t = std::clamp(d * light * 1.1, 0.0, 1.0);
  return true;
}

// Lamps on the hillside and at the end of the jetty: (x, y, brightness).
struct Light {
  double x, y, b;
};
std::vector<Light> VillageLights() {
  std::vector<Light> lights;
  for (int i = 0; i < 14; ++i) {
    const double x = 24 + 130 * Hash01(i, 71);
    const double top = NearHillTop(x);
    const double y = std::min(kHorizon - 12, top + 2 + (kHorizon - 12 - top - 2) * Hash01(i, 72));
    if (y <= top + 1) continue;
    lights.push_back({std::floor(x), std::floor(y), 0.4 + 0.5 * Hash01(i, 73)});
  }
  lights.push_back({163, kHorizon - 6, 1.0});
  return lights;
}

// The village by the water: houses with pitched roofs and a church with a
// spire, their windows lit.
struct House {
  double left, width, wall, roof;  // wall and roof heights above the water line
};
std::vector<House> Village() {
  std::vector<House> houses;
  double x = 30;
  for (int i = 0; x < 142; ++i) {
    const double width = 7 + std::floor(6 * Hash01(i, 81));
    const double wall = 5 + std::floor(5 * Hash01(i, 82));
    houses.push_back({x, width, wall, std::floor(width / 2)});
    x += width + std::floor(4 * Hash01(i, 83));
    if (i == 4) {
      houses.push_back({x + 1, 6, 19, 12});  // the church tower and its spire
      x += 9;
    }
  }
  return houses;
}

// The jetty runs out from the village; its lamp stands at the far end.
bool Jetty(double x, double y) {
  if (x >= 140 && x < 165 && y >= kHorizon - 2 && y < kHorizon) return true;
  return x >= 162.5 && x < 163.5 && y >= kHorizon - 5 && y < kHorizon;
}

bool Houses(double x, double y, const std::vector<House>& houses, Shade& shade) {
  const double up = kHorizon - y;  // height above the water line
  for (const House& h : houses) {
    const double dx = x - h.left;
    if (dx < 0 || dx >= h.width || up < 0) continue;
    const double centre = h.width / 2;
    const double roof_top = h.wall + h.roof * (1 - std::fabs(dx - centre) / centre);
    if (up >= roof_top) continue;
    if (up >= h.wall) {
      // The roof's slope on the planet's side catches a little light.
      shade = {kNearHills, dx < centre ? 0.7 : 0.42};
      return true;
    }
    // Windows two pixels apart in rows of three; about half are lit.
    const int col = static_cast<int>(dx) - 1, row = static_cast<int>(up) - 1;
    if (col >= 0 && col % 3 == 0 && col < h.width - 2 && row >= 1 && row % 3 == 1 && row < h.wall - 1) {
      const double lit = Hash01(static_cast<uint32_t>(h.left * 31 + col), static_cast<uint32_t>(row));
      if (lit > 0.45) {
        shade = {kLights, 0.5 + 0.45 * lit};
        return true;
      }
    }
    shade = {kNearHills, dx < 1 ? 0.55 : 0.36};
    return true;
  }
  return false;
}

// The scene above the water line.
Shade Land(double x, double y, const std::vector<Light>& lights) {
  static const std::vector<House> houses = Village();
  Shade house;
  if (Houses(x, y, houses, house)) return house;
  if (Jetty(x, y)) return {kNearHills, 0.4};
  const double near_top = NearHillTop(x);
  if (y >= near_top || y >= kHorizon - 1) {
    for (const Light& l : lights) {
      const double d2 = (x - l.x) * (x - l.x) + (y - l.y) * (y - l.y);
      if (d2 < 0.6) return {kLights, 0.55 + 0.45 * l.b};
      if (d2 < 5 && l.b > 0.8) return {kLights, 0.35 * l.b * (1 - d2 / 5)};
    }
    // The near slopes catch a cold rim of light where they face the planet.
    const double slope = NearHillTop(x + 1) - NearHillTop(x - 1);
    const double rim = std::exp(-(y - near_top) / 2.5) * std::clamp(slope * 0.25 + 0.6, 0.0, 1.0);
    return {kNearHills, std::clamp(0.08 + 0.55 * rim + 0.1 * Fbm(x / 8, y / 4, 91), 0.0, 1.0)};
  }
  const double far_top = FarHillTop(x);
  if (y >= far_top) {
    // Haze thickens towards the foot of the far hills; the slopes facing the
    // sun's afterglow are lighter.
    const double depth = (y - far_top) / std::max(1.0, kHorizon - far_top);
    const double slope = (FarHillTop(x - 4) - FarHillTop(x + 4)) / 8;
    double t = 0.15 + 0.55 * depth + 0.12 * std::clamp(slope, -1.0, 1.0);
    t += 0.18 * std::exp(-std::pow((x - 80) / 90, 2)) * depth;
    t += 0.06 * (Fbm(x / 10, y / 5, 61) - 0.5);
    return {kFarHills, std::clamp(t, 0.0, 1.0)};
  }
  double ring_t = 0, planet_t = 0;
  bool in_front = false;
  const bool ring = Ring(x, y, ring_t, in_front);
  const bool planet = Planet(x, y, planet_t);
  if (ring && (in_front || !planet)) {
    // Thin rings let some of what lies behind shine through.
    const double behind = planet ? planet_t : Sky(x, y) * 0.5;
    return {kPlanet, std::max(ring_t, behind * 0.35 + ring_t)};
  }
  if (planet) return {kPlanet, planet_t};
  // A thin blue rim of atmosphere around the planet's lit side.
  const double dist = std::hypot(x - kPlanetX, y - kPlanetY) / kPlanetR;
  double sky = Sky(x, y);
  if (dist < 1.12) {
    const double side = std::clamp(-(x - kPlanetX) / kPlanetR + 0.3, 0.0, 1.0);
    sky += 0.22 * side * (1.12 - dist) / 0.12;
  }
  // A few bright stars with four-point glints.
  static const double kBright[][2] = {{12, 34}, {118, 12}, {150, 58}, {298, 128}, {66, 84}, {284, 18}};
  for (const auto& b : kBright) {
    const double ax = std::fabs(x - b[0]), ay = std::fabs(y - b[1]);
    if (ax < 0.6 && ay < 0.6) return {kStars, 1.0};
    if ((ax < 0.6 && ay < 3.6) || (ay < 0.6 && ax < 3.6)) return {kStars, 0.75 - 0.18 * std::max(ax, ay)};
  }
  // A meteor falling towards the hills, brightest at its head.
  {
    const double mx = x - 60, my = y - 40;  // from the head, along (-2, -1) to the tail
    const double along = -(mx * 2 + my) / std::sqrt(5.0), across = std::fabs(mx - 2 * my) / std::sqrt(5.0);
    if (along >= 0 && along < 34 && across < 0.55 + 0.25 * (1 - along / 34))
      return {kStars, 0.95 * (1 - along / 34)};
  }
  // Stars: scattered, fewer towards the glowing horizon, none near the planet.
  const auto ix = static_cast<uint32_t>(x), iy = static_cast<uint32_t>(y);
  const double h = Hash01(ix, iy * 977u + 13);
  const double fade = 1 - std::clamp(y / 120, 0.0, 1.0);
  if (dist > 1.25 && h > 1 - 0.035 * fade) {
    const double b = Hash01(ix, iy + 5000);
    return {kStars, std::clamp(b * b * fade * 1.3, 0.0, 1.0)};
  }
  return {kSky, std::clamp(sky, 0.0, 1.0)};
}

// The lake mirrors the land with ripples, darker than what it reflects;
// the lights draw long streaks across it.
Shade Water(double x, double y, const std::vector<Light>& lights) {
  const double depth = (y - kHorizon) / (H - kHorizon);
  const double wave = std::sin(y * 1.7 + std::sin(x * 0.05) * 2) * (0.6 + 2.6 * depth);
  const double my = 2 * kHorizon - y - 1 + 0.8 * std::sin(y * 0.9 + x * 0.02);
  Shade s = Land(x + wave, std::clamp(my, 0.0, kHorizon - 1), lights);
  for (const Light& l : lights) {
    const double reach = 4 + 30 * l.b * l.b;
    if (y - kHorizon > reach) continue;
    const double off = std::fabs(x + wave * 0.6 - l.x);
    if (off < 0.5 + 0.5 * l.b && Hash01(static_cast<uint32_t>(y), static_cast<uint32_t>(l.x)) > 0.35)
      return {kLights, l.b * 0.75 * std::pow(1 - (y - kHorizon) / reach, 1.5)};
  }
  if (s.ramp == kStars) s = {kSky, Sky(x, 2 * kHorizon - y) * 0.7};
  double dim = 0.78 - 0.22 * depth;
  // Glints on the crests of the ripples.
  const double crest = std::sin(y * 1.7 + std::sin(x * 0.05) * 2 + 0.8);
  if (crest > 0.92) dim += 0.12;
  s.t *= dim;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_picture OUT\n");
    return 1;
  }
  const std::vector<uint8_t> palette = MakePalette();
  const std::vector<Light> lights = VillageLights();
  std::vector<uint8_t> pixels(W * H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const Shade s = y < kHorizon ? Land(x + 0.5, y + 0.5, lights) : Water(x + 0.5, y + 0.5, lights);
      const Ramp& ramp = kRamps[s.ramp];
      const int i = std::min(ramp.size - 1, static_cast<int>(s.t * (ramp.size - 1) + Bayer(x, y)));
      pixels[y * W + x] = static_cast<uint8_t>(ramp.first + i);
    }
  }
  const std::vector<uint8_t> file = pcx::EncodeShowPicture(pixels.data(), palette.data());
  // A picture the show would show only in part never reaches data/.
  if (const std::string problem = pcx::ShowPictureProblem(file); !problem.empty()) {
    std::fprintf(stderr, "make_picture: %s: %s\n", argv[1], problem.c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "make_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
