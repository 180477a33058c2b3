/*
 * Sends message boxes and print dialogs to the provider the program sets; with none set, a
 * headless provider answers each message with its default button and declines printing. Error and
 * warning messages are written to the admin log before they are shown.
 */
#include "platform/Dialogs.h"

#include "platform/AdminLog.h"

namespace platform {

namespace {

class HeadlessDialogs final : public DialogProvider {
public:
    MsgButton message(const MessageRequest& request) override { return request.defaultButton; }
    bool printDialog(QPrinter&) override { return false; }
};

HeadlessDialogs g_headless;
DialogProvider* g_provider = nullptr;

} // namespace

DialogProvider* dialogs()
{
    return g_provider ? g_provider : &g_headless;
}

void setDialogProvider(DialogProvider* provider)
{
    g_provider = provider;
}

MsgButton showMessage(const MessageRequest& request)
{
    if (request.icon == MsgIcon::Error || request.icon == MsgIcon::Warning)
        adminLog(QStringLiteral("[%1] %2").arg(request.caption, request.text));
    return dialogs()->message(request);
}

} // namespace platform
