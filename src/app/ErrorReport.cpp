/*
 * Keeps the program-wide error reports and end-of-program state in file-local globals. reportError
 * shows a message box, and reportFailure first passes the failure through the installed text rule.
 * reportErrorQueued defers a box to the event loop and drops duplicates that are still pending.
 * requestEnd queues one pass that closes the modal windows, innermost first, and then quits the
 * main loop; its flag stays set until the test reset.
 */
#include "app/ErrorReport.h"

#include "platform/Dialogs.h"
#include "platform/ExeDir.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

bool g_endRequested = false;
int g_exitStatus = 0;
// Messages whose queued report has not finished. An entry leaves only after its box is closed, so
// a repeat arriving while that box is still open is dropped too.
QSet<QString> g_queued;
FailureText g_failureText;

void endModalsAndQuit()
{
    // Innermost first; each ends as cancelled and its exec() returns to whoever showed it.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // A widget that ignored reject or close is still the active modal. Hiding it lets the next
        // round reach the one beneath it, and the 64-round cap ends the loop in any case.
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
    QCoreApplication::exit(0);
}

} // namespace

QString withFullStop(const QString& message)
{
    // Empty text is returned unchanged. "Saved" becomes "Saved.", while text ending in '.', '!',
    // ')' or a space is kept as it is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void reportError(const QString& message)
{
    platform::showMessage(
        {platform::programTitle(), withFullStop(message), platform::MsgIcon::Error, platform::Ok, platform::Ok});
}

void setFailureText(FailureText rule)
{
    g_failureText = std::move(rule);
}

void reportFailure(const platform::AppError& failure)
{
    const QString text = g_failureText ? g_failureText(failure) : failure.message();
    if (!text.isEmpty())
        reportError(text);
}

void reportErrorQueued(const QString& message)
{
    if (g_queued.contains(message))
        return;
    g_queued.insert(message);
    // The zero delay runs the box once control is back in the event loop. The lambda holds its own
    // copy of the message.
    QTimer::singleShot(0, qApp, [message] {
        reportError(message);
        g_queued.remove(message);
    });
}

void requestEnd()
{
    if (g_endRequested)
        return;
    g_endRequested = true;
    // Deferred so the caller finishes its handler before the modals are torn down.
    QTimer::singleShot(0, qApp, &endModalsAndQuit);
}

bool endRequested()
{
    return g_endRequested;
}

void setExitStatus(int status)
{
    g_exitStatus = status;
}

int exitStatus()
{
    return g_exitStatus;
}

void resetEndRequestForTests()
{
    g_endRequested = false;
    g_exitStatus = 0;
    // QCoreApplication::exit() leaves every later exec() returning at once
    // until a main loop has run and ended again.
    if (QCoreApplication::instance()) {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

} // namespace app
