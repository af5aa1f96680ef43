#pragma once

#include "valueObjects/RecordTypes.h"
#include "views/FormController.h"

#include <QVariant>

namespace views {

// The rules of the Add information screen: its layout set and the
// "siteComments.createUpdatedComment" call for its site, with the information summary whose
// country is looked up in the tree when the gateway accepts. Each site has a draft of its own.
class AddInfoController : public views::FormController
{
    Q_OBJECT
    QML_ELEMENT
    // The Sites record the screen was opened with.
    Q_PROPERTY(QVariant record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString siteName READ siteName NOTIFY recordChanged)
    // The action bar's title.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(double btnScale READ btnScale NOTIFY layoutChanged)
    Q_PROPERTY(int titleSize READ titleSize NOTIFY layoutChanged)
    Q_PROPERTY(int headingSize READ headingSize NOTIFY layoutChanged)
    Q_PROPERTY(int captionSize READ captionSize NOTIFY layoutChanged)
    Q_PROPERTY(int inputSize READ inputSize NOTIFY layoutChanged)

public:
    explicit AddInfoController(QObject *parent = nullptr);

    [[nodiscard]] QVariant record() const { return QVariant::fromValue(m_record); }
    void setRecord(const QVariant &record);
    [[nodiscard]] QString siteName() const;
    [[nodiscard]] static QString title() { return QStringLiteral("AddInfo"); }
    [[nodiscard]] double btnScale() const { return m_btnScale; }
    [[nodiscard]] int titleSize() const { return m_titleSize; }
    [[nodiscard]] int headingSize() const { return m_headingSize; }
    [[nodiscard]] int captionSize() const { return m_captionSize; }
    [[nodiscard]] int inputSize() const { return m_inputSize; }

    // The add button: sends the comment as typed for the screen's site. Tells whether a call
    // went out (see addEnabled).
    Q_INVOKABLE bool SubmitComment(const QString &dateTxt, const QString &observationTxt, const QString &authorTxt);

signals:
    void recordChanged();

protected:
    void applyLayout(views::LayoutSet set) override;
    [[nodiscard]] QString draftEntry() const override;

private:
    valueObjects::SitesPtr m_record;
    double m_btnScale = 1;
    int m_titleSize = 30;
    int m_headingSize = 40;
    int m_captionSize = 24;
    int m_inputSize = 28;
};

} // namespace views
