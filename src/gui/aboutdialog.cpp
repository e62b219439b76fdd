// SPDX-License-Identifier: MIT
#include "aboutdialog.h"

#include "icons.h"
#include "store/product.h"
#include "uiservices.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <array>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace lexivo {

namespace {

// The view's length is passed explicitly, since a string_view need not end in a NUL; the bytes are
// read as UTF-8.
QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont pixelFont(int pixels)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    return font;
}

/// The banner: the program's name on a band of colour.
QPixmap bannerPicture(QSize size)
{
    // A new pixmap's contents are undefined, so the gradient covers the whole picture before the
    // name is drawn 10 pixels from its left edge.
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient band(0, 0, size.width(), 0);
    band.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    band.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    painter.fillRect(picture.rect(), band);
    QFont font(QStringLiteral("Charis SIL"));
    font.setPixelSize(26);
    font.setBold(true);
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect().adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Lexivo"));
    return picture;
}

// The plain-text format shows names read from the system exactly as they are, never as rich text.
QLabel *makeLabel(QWidget *parent, const char *name, int pixels, QRect place)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(pixelFont(pixels));
    label->setGeometry(place);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// This gives the label only a link's look; clicks arrive through eventFilter.
void makeLink(QLabel *label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
}

} // namespace

// The icon, banner, rule, maker's name and button are held only in locals and owned by the dialog
// as their parent; the labels written or clicked later go into members.
AboutDialog::AboutDialog(const QString &versionText, UiServices &ui, QWidget *parent)
    : QDialog(parent), m_versionText(versionText), m_ui(ui)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("关于Lexivo"));
    setFont(pixelFont(14));
    setFixedSize(312, 227);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image2"));
    icon->setGeometry(10, 10, 32, 32);
    icon->setPixmap(ownIcon(Picture::Program).pixmap(32, 32));
    icon->setAttribute(Qt::WA_TranslucentBackground);
    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setGeometry(56, 10, 218, 37);
    banner->setPixmap(bannerPicture(QSize(218, 37)));

    // Above the rule: version, the maker's address, the maker's name and the author's page.
    m_versionLabel = makeLabel(this, "Label1", 19, QRect(56, 54, 250, 24));
    // The same black palette also goes to the maker's name below.
    QPalette black = m_versionLabel->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    m_versionLabel->setPalette(black);
    m_makerLink = makeLabel(this, "Label2", 12, QRect(56, 82, 250, 16));
    m_makerLink->setText(fromView(kMakerAddress));
    makeLink(m_makerLink);
    auto *makerName = makeLabel(this, "Label3", 16, QRect(56, 104, 70, 20));
    makerName->setText(fromView(kMakerName));
    makerName->setPalette(black);
    // The maker's name is sized to its text's width so that the author link can follow right after
    // it.
    makerName->resize(makerName->sizeHint().width(), 20);
    const int right = makerName->geometry().right() + 8;
    // The link starts 8 pixels past the name's right edge and ends 4 pixels short of the fixed
    // width of 312. A name 60 pixels wide ends at 115, so the link starts at 123 and is 185 pixels
    // wide.
    m_authorLink = makeLabel(this, "Label7", 12, QRect(right, 107, width() - right - 4, 16));
    m_authorLink->setText(fromView(kAuthorAddress));
    makeLink(m_authorLink);

    auto *rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Bevel2"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, 132, 296, 4);

    // Below the rule: computer, user and system, with the button on their right.
    m_computerLabel = makeLabel(this, "Label4", 12, QRect(12, 146, 200, 16));
    m_userLabel = makeLabel(this, "Label5", 12, QRect(12, 170, 200, 16));
    m_systemLabel = makeLabel(this, "Label6", 12, QRect(12, 194, 210, 16));
    auto *okButton = new QPushButton(QStringLiteral("确定(&Ok)"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setGeometry(226, 160, 76, 26);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    // Labels emit no click signal, so this dialog watches both links instead.
    m_makerLink->installEventFilter(this);
    m_authorLink->installEventFilter(this);
}

void AboutDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The labels are filled on the first show only, so showing the same dialog again keeps the
    // values read then.
    if (!m_shown) {
        m_shown = true;
        fillLabels();
    }
}

bool AboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on a link opens its address and is consumed there; all other events
    // take QDialog's usual path.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_makerLink) {
            openMakerAddress();
            return true;
        }
        if (watched == m_authorLink) {
            openAuthorPage();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::fillLabels()
{
    m_versionLabel->setText(QStringLiteral("版本:") + m_versionText);
    m_computerLabel->setText(QStringLiteral("机算机:") + computerName());
    m_userLabel->setText(QStringLiteral("用  户:") + userName());
    m_systemLabel->setText(systemDescription());
}

QString AboutDialog::computerName()
{
    std::array<char, 256> name{};
    // One byte of the zeroed buffer is kept back from gethostname, so the name ends in a NUL even
    // when it is cut short; an empty name counts as unknown.
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
        return QStringLiteral("未知");
    }
    return QString::fromLocal8Bit(name.data());
}

QString AboutDialog::userName()
{
    const uid_t uid = ::geteuid();
    // A result of -1, meaning no fixed limit, falls back to a 16384-byte buffer.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // No entry for the effective user gives found null with a 0 return; that, an error or an empty
    // name all yield "未知".
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return QStringLiteral("未知");
}

QString AboutDialog::systemLine(const QString &name, const QString &version, const QString &addition)
{
    // For example, "Linux", "6.1" and "(x86_64)" give "Linux 6.1 (x86_64)".
    return name + u' ' + version + u' ' + addition;
}

QString AboutDialog::systemDescription()
{
    utsname system{};
    if (::uname(&system) != 0) {
        // A failed uname leaves the system label empty, with no prefix.
        return {};
    }
    return systemLine(QString::fromLocal8Bit(system.sysname), QString::fromLocal8Bit(system.release),
                      QStringLiteral("(") + QString::fromLocal8Bit(system.machine) + QStringLiteral(")"));
}

// The URL is built from the stored address each time, and opening it is left to m_ui.
void AboutDialog::openMakerAddress()
{
    m_ui.openUrl(QUrl(fromView(kMakerAddress)));
}

void AboutDialog::openAuthorPage()
{
    m_ui.openUrl(QUrl(fromView(kAuthorAddress)));
}

} // namespace lexivo
