// SPDX-License-Identifier: MIT
// The display of the entry page: a read-only QTextBrowser that follows no link itself (the window
// looks the word up), loads the pictures and style sheets of an MDict dictionary from its .mdd
// files and nothing from anywhere else, zooms in whole points over the display font (Ctrl+wheel,
// Ctrl++ and Ctrl+-), and offers 复制, 查选, 加入收藏 and 字的信息 on a right click.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextBrowser>
#include <functional>
#include <optional>

class QAction;

namespace lexivo {

class EntryView : public QTextBrowser
{
    Q_OBJECT

public:
    /// The bytes of a resource an entry names ("pic.png", "style.css"); nullopt for none.
    using ResourceSource = std::function<std::optional<QByteArray>(const QString &name)>;

    explicit EntryView(QWidget *parent = nullptr);

    /// Where the page's resources come from; an empty source serves none.
    void setResourceSource(ResourceSource source) { m_resources = std::move(source); }
    /// A resource of the page: from the source when the address names no scheme (a name inside the
    /// dictionary); nothing for any other address, so nothing remote is ever fetched.
    QVariant loadResource(int type, const QUrl &name) override;

    /// Steps of one point over the display font (kMinZoom to kMaxZoom).
    int zoom() const { return m_zoom; }
    void setZoom(int steps);

    /// The character at a point of the viewport, or the first of the selection when the point is in
    /// it; empty over no character.
    QString characterAt(const QPoint &point) const;

    QAction *copyAction() const { return m_copyAction; }
    QAction *lookUpAction() const { return m_lookUpAction; }
    QAction *favouriteAction() const { return m_favouriteAction; }
    QAction *characterAction() const { return m_characterAction; }

signals:
    void zoomChanged(int steps);
    void lookUpRequested();    // "查选"
    void favouriteRequested(); // "加入收藏"
    /// "字的信息": the character under the pointer (or the selection's first).
    void characterInfoRequested(const QString &character);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyZoom();

    ResourceSource m_resources;
    int m_zoom = 0;
    int m_wheelDelta = 0; // eighths of a degree not yet turned into a step
    QString m_menuCharacter;
    QAction *m_copyAction = nullptr;
    QAction *m_lookUpAction = nullptr;
    QAction *m_favouriteAction = nullptr;
    QAction *m_characterAction = nullptr;
};

} // namespace lexivo
