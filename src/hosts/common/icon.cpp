#include "hosts/common/icon.h"

#include <algorithm>
#include <cmath>

namespace hostcommon {
namespace {

struct Colour {
  uint8_t r, g, b;
};

// The picture's own colours: its night sky, its planet and the planet's
// bands, its pale ring.
constexpr Colour kSky = {20, 16, 48};
constexpr Colour kStar = {200, 210, 255};
constexpr Colour kPlanetLight = {240, 178, 104};
constexpr Colour kPlanet = {200, 124, 60};
constexpr Colour kBand = {124, 68, 36};
constexpr Colour kRing = {252, 226, 176};

// Where the stars are, as parts of the icon's side.
constexpr double kStars[][2] = {{0.14, 0.16}, {0.84, 0.12}, {0.88, 0.86}, {0.2, 0.82}};

// The ring: an ellipse round the planet's centre, tilted.
constexpr double kTilt = -0.42;  // radians
constexpr double kRingX = 0.47, kRingY = 0.15;
constexpr double kPlanetRadius = 0.27;

}  // namespace

std::vector<uint8_t> DrawIcon(int size) {
  size = std::clamp(size, 8, 64);
  std::vector<uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  const double n = size, centre = n / 2;
  const double radius = kPlanetRadius * n, ring_x = kRingX * n, ring_y = kRingY * n;
  // One pixel wide up to 24 pixels, then wider with the icon.
  const double ring_half_width = std::max(0.5, n / 40);
  const double c = std::cos(kTilt), s = std::sin(kTilt);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Each pixel is decided at its centre: no blended edges.
      const double px = x + 0.5 - centre, py = y + 0.5 - centre;
      Colour colour = kSky;
      for (const auto& star : kStars)
        if (x == static_cast<int>(star[0] * n) && y == static_cast<int>(star[1] * n)) colour = kStar;
      // In the ring's own axes: u along it, v across it (v < 0 is behind the
      // planet, its far half).
      const double u = c * px + s * py, v = -s * px + c * py;
      const double f = (u * u) / (ring_x * ring_x) + (v * v) / (ring_y * ring_y) - 1;
      const double gu = 2 * u / (ring_x * ring_x), gv = 2 * v / (ring_y * ring_y);
      const bool on_ring = std::abs(f) / std::max(1e-9, std::hypot(gu, gv)) < ring_half_width;
      const bool on_planet = px * px + py * py < radius * radius;
      if (on_ring && v < 0) colour = kRing;
      if (on_planet) {
        // Lit from the upper left; one dark band across its middle, along
        // the ring.
        const double band = v / radius;
        const double lx = px + 0.4 * radius, ly = py + 0.4 * radius;
        colour = lx * lx + ly * ly < 0.5 * radius * radius ? kPlanetLight : kPlanet;
        if (band > 0.1 && band < 0.1 + std::max(1.0, n / 16) / radius) colour = kBand;
      }
      if (on_ring && v >= 0) colour = kRing;
      uint8_t* out = &rgb[(static_cast<std::size_t>(y) * size + x) * 3];
      out[0] = colour.r;
      out[1] = colour.g;
      out[2] = colour.b;
    }
  }
  return rgb;
}

}  // namespace hostcommon
