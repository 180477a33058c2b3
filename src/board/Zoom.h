#pragma once

// The width of the board's day columns: the steps of the zoom keys and the
// wheel, and the width each user of a desk last chose. It lives in the
// platform's per-user settings; conf.ini is the hotel's and never written.
namespace board {

inline constexpr int kMinDayWidth = 30;
inline constexpr int kMaxDayWidth = 200;
inline constexpr int kDefaultDayWidth = 100;

int clampDayWidth(int width);
// The width so many steps wider (positive) or narrower (negative), within
// the limits; a width between two steps moves to the next one.
int zoomedDayWidth(int width, int steps);

// The default when nothing, or nothing readable, was saved.
int savedDayWidth();
void saveDayWidth(int width);

} // namespace board
