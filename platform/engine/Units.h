#pragma once
// Units the engine stand-in converts between.

namespace sim {

constexpr double kMetresPerNm = 1852.0;

}  // namespace sim
