#pragma once

#include <QString>

namespace platform {

// The desk's short log for the administrator: lost and regained connections
// and every error box shown, one dated line each, in desk.log of the user's
// local data folder. Past kAdminLogLimit bytes the file becomes desk.log.1
// (replacing the older one), so the two never take more than twice that.
// A log that cannot be written is skipped: it must never stop the desk.
void adminLog(const QString& line);

// The file written now.
QString adminLogPath();

constexpr qint64 kAdminLogLimit = 1024 * 1024;

// Tests: another folder and a smaller limit (0: the default).
void setAdminLogForTests(const QString& folder, qint64 limit = 0);

} // namespace platform
