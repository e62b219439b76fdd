// SPDX-License-Identifier: MIT
#include "windowaccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace lexivo {

namespace {

// The dynamic property that marks a window presented by presentAsWindow.
constexpr char kWindowMark[] = "lexivoWindow";

QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    // While ~QWidget runs the object's meta-object is QWidget's own: no interface is made for a
    // window being destroyed, as Qt's own factory makes none.
    if (object == nullptr || !object->isWidgetType() || object->metaObject() == &QWidget::staticMetaObject ||
        !object->property(kWindowMark).toBool()) {
        return nullptr;
    }
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->isWindow()) {
        return nullptr;
    }
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void presentAsWindow(QWidget &window, const QString &title)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    Q_UNUSED(installed);
    window.setProperty(kWindowMark, true);
    window.setWindowTitle(title);
    window.setAccessibleName(title);
}

} // namespace lexivo
