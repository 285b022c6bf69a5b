#include "keywordwindow/KeywordBuilderLauncher.h"

#include "tools/KeywordBuilderDialog.h"

#include <QPointer>

namespace {

class DialogSession : public KeywordBuilderSession
{
public:
    explicit DialogSession(KeywordBuilderDialog* dialog) : m_dialog(dialog) {}

    ~DialogSession() override
    {
        if (!m_dialog)
            return;
        // Closed at once and heard of no more; deleted from the event loop, since this may
        // run inside the dialog's own finished signal.
        QObject::disconnect(m_dialog, nullptr, nullptr, nullptr);
        m_dialog->releaseRequest();
        m_dialog->hide();
        m_dialog->deleteLater();
    }

private:
    QPointer<KeywordBuilderDialog> m_dialog;
};

} // namespace

std::unique_ptr<KeywordBuilderSession>
KeywordBuilderLauncher::open(QWidget* parent, std::shared_ptr<KeywordList> keywords, Finished finished)
{
    auto* dialog = new KeywordBuilderDialog(parent);
    dialog->setKeywordList(std::move(keywords));
    dialog->prepare();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, finished] {
        if (finished)
            finished(dialog->addToList());
    });
    dialog->open();
    dialog->activateWindow();
    return std::make_unique<DialogSession>(dialog);
}
