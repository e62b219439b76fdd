// SPDX-License-Identifier: MIT
#include "about.h"

#include "icons.h"
#include "product.h"
#include "uiservices.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <array>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace lexivo {

namespace {

QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont PixelFont(int pixels)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    return font;
}

/// The banner: the program's name on a band of colour.
QPixmap BannerPicture(QSize size)
{
    // A new pixmap's contents are undefined, so the horizontal gradient fills the whole picture
    // before the name is drawn on top of it.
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

// The plain-text format keeps any text set later, such as host or user names, from being read as
// rich text.
QLabel *MakeLabel(QWidget *parent, const char *name, int pixels, QRect place)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(PixelFont(pixels));
    label->setGeometry(place);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// This gives the label only the look of a link; clicks reach the dialog through the event filter
// installed at the end of the constructor.
void MakeLink(QLabel *label)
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

// Every child gets a fixed position here; the version, computer, user and system lines stay empty
// until FormShow runs on the first show.
TAboutForm::TAboutForm(const QString &versionText, UiServices &ui, QWidget *parent)
    : QDialog(parent), VersionText(versionText), Ui(ui)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("关于Lexivo"));
    setFont(PixelFont(14));
    setFixedSize(312, 227);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(10, 10, 32, 32);
    Image2->setPixmap(OwnIcon(Picture::Program).pixmap(32, 32));
    Image2->setAttribute(Qt::WA_TranslucentBackground);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(56, 10, 218, 37);
    Image1->setPixmap(BannerPicture(QSize(218, 37)));

    // Above the rule: version, the maker's address, the maker's name and the author's page.
    Label1 = MakeLabel(this, "Label1", 19, QRect(56, 54, 250, 24));
    QPalette black = Label1->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(black);
    Label2 = MakeLabel(this, "Label2", 12, QRect(56, 82, 250, 16));
    Label2->setText(FromView(kMakerAddress));
    MakeLink(Label2);
    Label3 = MakeLabel(this, "Label3", 16, QRect(56, 104, 70, 20));
    Label3->setText(FromView(kMakerName));
    Label3->setPalette(black);
    // The maker's name gets exactly its text's width, so Label7 can start just after it.
    Label3->resize(Label3->sizeHint().width(), 20);
    const int right = Label3->geometry().right() + 8;
    // Label7 starts 8 pixels past Label3 and ends 4 pixels short of the fixed width of 312. If the
    // text is 60 pixels wide, Label3's right edge is 56 + 60 - 1 = 115, right is 123, and Label7
    // is 312 - 123 - 4 = 185 wide.
    Label7 = MakeLabel(this, "Label7", 12, QRect(right, 107, width() - right - 4, 16));
    Label7->setText(FromView(kAuthorAddress));
    MakeLink(Label7);

    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Sunken);
    Bevel2->setGeometry(8, 132, 296, 4);

    // Below the rule: computer, user and system, with the button on their right.
    Label4 = MakeLabel(this, "Label4", 12, QRect(12, 146, 200, 16));
    Label5 = MakeLabel(this, "Label5", 12, QRect(12, 170, 200, 16));
    Label6 = MakeLabel(this, "Label6", 12, QRect(12, 194, 210, 16));
    Button1 = new QPushButton(QStringLiteral("确定(&Ok)"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(226, 160, 76, 26);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // QLabel has no click signal, so the two links are watched here and handled in eventFilter.
    Label2->installEventFilter(this);
    Label7->installEventFilter(this);
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag makes the system lines be read only once; showing the dialog again keeps the first
    // values.
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on one of the two links opens an address, and returning true
    // keeps the label from getting that event; every other event goes on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Label2) {
            Label2Click();
            return true;
        }
        if (watched == Label7) {
            Label7Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::FormShow()
{
    Label1->setText(QStringLiteral("版本:") + VersionText);
    Label4->setText(QStringLiteral("机算机:") + ReadComputerName());
    Label5->setText(QStringLiteral("用  户:") + ReadUserName());
    Label6->setText(DescribeSystem());
}

QString TAboutForm::ReadComputerName()
{
    std::array<char, 256> name{};
    // The buffer is zeroed and one byte short of it is passed, so the name ends in a NUL even when
    // gethostname truncates it; an empty name counts as unreadable.
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
        return QStringLiteral("未知");
    }
    return QString::fromLocal8Bit(name.data());
}

QString TAboutForm::ReadUserName()
{
    const uid_t uid = ::geteuid();
    // sysconf returns -1 when there is no fixed limit, and then a 16384-byte buffer is used.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // When the effective user has no entry, getpwuid_r returns 0 with found null; that, an error
    // or an empty name all give "未知".
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return QStringLiteral("未知");
}

QString TAboutForm::SystemLine(const QString &name, const QString &version, const QString &addition)
{
    // "Linux", "6.1" and "(x86_64)" give "Linux 6.1 (x86_64)"; empty pieces still leave their
    // blanks.
    return name + u' ' + version + u' ' + addition;
}

QString TAboutForm::DescribeSystem()
{
    utsname system{};
    if (::uname(&system) != 0) {
        // When uname fails, Label6 shows nothing at all, because it has no prefix of its own.
        return {};
    }
    return SystemLine(QString::fromLocal8Bit(system.sysname), QString::fromLocal8Bit(system.release),
                      QStringLiteral("(") + QString::fromLocal8Bit(system.machine) + QStringLiteral(")"));
}

void TAboutForm::Label2Click()
{
    Ui.OpenUrl(QUrl(FromView(kMakerAddress)));
}

void TAboutForm::Label7Click()
{
    Ui.OpenUrl(QUrl(FromView(kAuthorAddress)));
}

// ---- Help window -------------------------------------------------------------------------------

THelpForm::THelpForm(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("帮助"));
    // Qt::Window makes this a separate top-level window that is still a child of its owner, which
    // lets ForOwner find it. Because it is deleted on close, the next ForOwner makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    Browser->setOpenExternalLinks(true);
    Browser->setOpenLinks(true);
    column->addWidget(Browser);
    // Each newly loaded page sets the window title to its HTML title, and the default title is
    // used when that title is empty.
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("帮助") : title);
    });
}

bool THelpForm::OpenContents(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        return false;
    }
    Browser->setSource(QUrl::fromLocalFile(file.absoluteFilePath()), QTextDocument::HtmlResource);
    // A file that loads into an empty document counts as a failure, just as a missing or
    // unreadable file does.
    if (Browser->document()->isEmpty()) {
        return false;
    }
    // The contents: the part so named, else the top of the file.
    Browser->moveCursor(QTextCursor::Start);
    Browser->scrollToAnchor(QStringLiteral("contents"));
    return true;
}

THelpForm *THelpForm::ForOwner(QWidget *owner)
{
    // The lookup goes by the object name set in the constructor and only among direct children, so
    // an owner has at most one help window open.
    if (auto *existing = owner->findChild<THelpForm *>(QStringLiteral("HelpForm"), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    // Only a new window is placed; an existing one stays wherever it is.
    auto *help = new THelpForm(owner);
    // Beside its owner, a little down and to the right.
    help->move(owner->frameGeometry().topLeft() + QPoint(40, 40));
    return help;
}

} // namespace lexivo
