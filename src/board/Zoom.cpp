#include "board/Zoom.h"

#include <QSettings>

#include <algorithm>
#include <iterator>

namespace board {

namespace {

// Finer at the narrow end, where a few pixels make days more or fewer on screen.
constexpr int kSteps[] = {30, 35, 40, 50, 60, 70, 80, 90, 100, 120, 140, 170, 200};

const char* const kOrganization = "hotel-booking";
const char* const kApplication = "board";
const char* const kKey = "board/dayWidth";

} // namespace

int clampDayWidth(int width)
{
    return std::clamp(width, kMinDayWidth, kMaxDayWidth);
}

int zoomedDayWidth(int width, int steps)
{
    width = clampDayWidth(width);
    for (; steps > 0; --steps) {
        const auto next = std::upper_bound(std::begin(kSteps), std::end(kSteps), width);
        width = next == std::end(kSteps) ? kMaxDayWidth : *next;
    }
    for (; steps < 0; ++steps) {
        const auto next = std::lower_bound(std::begin(kSteps), std::end(kSteps), width);
        width = next == std::begin(kSteps) ? kMinDayWidth : *std::prev(next);
    }
    return width;
}

int savedDayWidth()
{
    bool ok = false;
    const QSettings settings{QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication)};
    const int width = settings.value(QLatin1String(kKey)).toInt(&ok);
    return ok ? clampDayWidth(width) : kDefaultDayWidth;
}

void saveDayWidth(int width)
{
    // A settings file that cannot be written leaves the width to this session.
    QSettings settings{QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication)};
    settings.setValue(QLatin1String(kKey), clampDayWidth(width));
}

} // namespace board
