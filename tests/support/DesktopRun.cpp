/*
 * Runs the built program as a separate process on a private Xvfb display and drives it from
 * outside with xdotool and ImageMagick's import. The constructor copies the executable into m_dir.
 * start checks the tools, launches Xvfb, reads its display number and then starts the copy with
 * DISPLAY pointing there. Input and window waits each spawn xdotool on that display, and poll
 * repeats a check until it holds, time runs out or, optionally, the program exits. The destructor
 * kills the program and the display if they are still running.
 */
#include "DesktopRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

// Pause between checks in poll, and the longest single wait for Xvfb's output in start.
constexpr int kPollMs = 50;
// Qt's default on X11; an earlier click must lie further back than this.
constexpr int kDoubleClickMs = 400;

// Returns an empty string when the tool is not on PATH; start uses that to report what is missing.
QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

} // namespace

DesktopRun::DesktopRun(const QString& executable)
{
    // The copy is named hotel inside m_dir and made readable, writable and executable by the owner
    // only.
    m_exe = m_dir.filePath(QStringLiteral("hotel"));
    QFile::copy(executable, m_exe);
    QFile::setPermissions(m_exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

DesktopRun::~DesktopRun()
{
    // The program is killed before its display, and each kill waits up to 5 seconds.
    for (QProcess* p : {&m_program, &m_display}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

void DesktopRun::writeConf(const QString& text)
{
    // Replaces any earlier conf.ini in m_dir, writing the text as UTF-8.
    QFile f(m_dir.filePath(QStringLiteral("conf.ini")));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
}

bool DesktopRun::start()
{
    // All three tools are checked before anything is spawned, so a missing one fails start without
    // leaving processes behind.
    for (const char* name : {"Xvfb", "xdotool", "import"}) {
        if (tool(name).isEmpty()) {
            m_problem = QStringLiteral("%1 is not installed (scripts/deps x11)").arg(QLatin1String(name));
            return false;
        }
    }
    // Xvfb picks a free display and writes its number once it accepts clients.
    m_display.setProgram(tool("Xvfb"));
    // -displayfd 1 makes Xvfb write the display number to its standard output; the screen is
    // 1600x1000 at 24 bits and no TCP listener is opened.
    m_display.setArguments({"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
    m_display.setStandardErrorFile(QProcess::nullDevice());
    m_display.start();
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    // Reads until a newline arrives, for at most 20 seconds, and stops early if Xvfb exits.
    while (!number.contains('\n') && waited.elapsed() < 20000) {
        m_display.waitForReadyRead(kPollMs);
        number += m_display.readAllStandardOutput();
        if (m_display.state() == QProcess::NotRunning)
            break;
    }
    if (!number.contains('\n')) {
        m_problem = QStringLiteral("Xvfb did not start");
        return false;
    }
    // Output such as "7\n" becomes the display name ":7".
    m_displayName = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", m_displayName);
    // xcb is forced and WAYLAND_DISPLAY removed so the program opens its windows on the Xvfb
    // display and not on the desktop running the tests.
    e.insert("QT_QPA_PLATFORM", "xcb");
    e.remove("WAYLAND_DISPLAY");
    // Unless m_showBoxes is set, the program gets the path of boxes.log, which boxes() later
    // reads.
    if (!m_showBoxes)
        e.insert("HOTEL_UNATTENDED_LOG", m_dir.filePath(QStringLiteral("boxes.log")));
    m_program.setProcessEnvironment(e);
    m_program.setWorkingDirectory(QDir::rootPath());
    // Merged channels let output() collect standard output and standard error together.
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(m_exe, {});
    if (!m_program.waitForStarted(10000)) {
        m_problem = QStringLiteral("the program did not start: ") + m_program.errorString();
        return false;
    }
    return true;
}

bool DesktopRun::xdo(const QStringList& args, QString* output)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", m_displayName);
    p.setProcessEnvironment(e);
    p.start(tool("xdotool"), args);
    // Success needs xdotool to finish within 10 seconds, exit normally and return 0; its output is
    // still read when it fails.
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return ok;
}

bool DesktopRun::keys(const QStringList& names)
{
    // Keys are sent 30 ms apart.
    return xdo(QStringList{"key", "--delay", "30"} + names);
}

bool DesktopRun::click(const QPoint& at)
{
    return xdo({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

bool DesktopRun::doubleClick(const QPoint& at)
{
    if (!xdo({"mousemove", QString::number(at.x()), QString::number(at.y())}))
        return false;
    // Waiting twice the double-click interval keeps an earlier click from joining this pair; the
    // two clicks are then sent 60 ms apart.
    QThread::msleep(2 * kDoubleClickMs);
    return xdo({"click", "--repeat", "2", "--delay", "60", "1"});
}

bool DesktopRun::drag(const QPoint& from, const QPoint& to, bool escape)
{
    auto at = [](const QPoint& p) { return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())}; };
    // The double-click interval is waited out first, so the press starts no double-click.
    QStringList args = at(from) + QStringList{"sleep", "0.8", "mousedown", "1", "sleep", "0.2"};
    // Four even steps; from (0,0) to (100,40) the pointer visits (25,10), (50,20), (75,30) and
    // (100,40).
    for (int i = 1; i <= 4; ++i)
        args += at(from + (to - from) * i / 4) + QStringList{"sleep", "0.15"};
    // Escape is pressed while the button is still held, before the release.
    if (escape)
        args += QStringList{"key", "Escape", "sleep", "0.2"};
    args += QStringList{"mouseup", "1"};
    return xdo(args);
}

namespace {

QStringList searchFor(const QString& title)
{
    // The title is anchored at both ends so only an exact title matches, and hidden windows are
    // skipped.
    return {"search", "--onlyvisible", "--name", QLatin1Char('^') + title + QLatin1Char('$')};
}

} // namespace

bool DesktopRun::poll(int timeoutMs, bool whileRunning, const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    do {
        // The condition is checked before sleeping, so one that already holds returns at once.
        if (done())
            return true;
        if (whileRunning && m_program.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(kPollMs);
    } while (t.elapsed() < timeoutMs);
    return false;
}

bool DesktopRun::waitForWindow(const QString& title, int timeoutMs)
{
    return poll(timeoutMs, true, [&] { return xdo(searchFor(title)); });
}

bool DesktopRun::waitWhileWindow(const QString& title, int timeoutMs)
{
    // whileRunning is false here because the window may disappear since the program has ended.
    return poll(timeoutMs, false, [&] { return !xdo(searchFor(title)); });
}

bool DesktopRun::focus(const QString& title, int timeoutMs)
{
    // Without a window manager nobody else gives the keyboard to a new window.
    return poll(timeoutMs, true, [&] { return xdo(searchFor(title) + QStringList{"windowfocus", "--sync"}); });
}

QImage DesktopRun::screen()
{
    const QString file = m_dir.filePath(QStringLiteral("screen.png"));
    // The old file is removed first, so a failed capture gives a null image rather than a stale
    // one.
    QFile::remove(file);
    QProcess p;
    p.start(tool("import"), {"-display", m_displayName, "-window", "root", file});
    p.waitForFinished(20000);
    return QImage(file);
}

bool DesktopRun::holds(const QString& file) const
{
    // Compares the canonical path with the targets of the program's open descriptors under /proc,
    // so this works only on Linux.
    const QString wanted = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(m_program.processId()));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == wanted)
            return true;
    return false;
}

void DesktopRun::sendSignal(int signalNumber)
{
    if (m_program.state() != QProcess::NotRunning)
        ::kill(pid_t(m_program.processId()), signalNumber);
}

void DesktopRun::stopDisplay()
{
    m_display.terminate();
    m_display.waitForFinished(5000);
}

bool DesktopRun::waitForEnd(int timeoutMs)
{
    // m_ended records how many milliseconds the program took to exit after this call.
    m_clock.start();
    while (m_program.state() != QProcess::NotRunning && m_clock.elapsed() < timeoutMs)
        m_program.waitForFinished(10);
    if (m_program.state() != QProcess::NotRunning)
        return false;
    m_ended = m_clock.elapsed();
    return true;
}

QStringList DesktopRun::boxes() const
{
    QFile f(m_dir.filePath(QStringLiteral("boxes.log")));
    // Without the log file, as when m_showBoxes is set, the list is empty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString DesktopRun::output()
{
    // readAll drains what has arrived so far, so output is kept in m_output and each call returns
    // everything received since start.
    m_output += m_program.readAll();
    return QString::fromLocal8Bit(m_output);
}
