#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// The page of "/about": version, support contacts and the service web site.
class AboutPage : public QWidget
{
    Q_OBJECT
public:
    explicit AboutPage(QWidget *parent = nullptr);

    // Where the WeChat QR image comes from; when it cannot be loaded a grey box stands in.
    static QString qrImagePath();

    void copySupportContact();
    void openWebsite();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildContactCard();
    QWidget *_buildWebsiteCard();
    void _showTransient(const QString &message);
    void _elideLink();

    QVBoxLayout *m_column = nullptr;
    QLabel *m_linkLabel = nullptr;
};
