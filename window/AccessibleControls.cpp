/*
 * Supplies Qt's accessibility layer with descriptions of the window's own controls. One factory
 * function, installed once, looks at each object Qt asks about and picks an interface for it, or
 * declines. Pressable controls share one template that is given the action to run, and that action
 * is queued rather than run inside the request. Containers answer from a shared table, which has
 * to be filled through listAccessibleChildren before the factory can recognise them.
 */
#include "AccessibleControls.h"

#include "Form1.h"
#include "ImageButton.h"
#include "PictureView.h"
#include "StatusLine.h"
#include "Swatch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QPointer>

namespace vantrel {

namespace {

// Runs `press` on the control once the call that asked for it has
// returned: a command may open a dialog, and the screen reader that
// asked waits for its answer meanwhile.
template <typename Control, typename Press>
void pressLater(Control* control, Press press)
{
    QMetaObject::invokeMethod(
        control, [control = QPointer<Control>(control), press] {
            // Checked on delivery, not on request: the control may have been deleted, disabled or
            // hidden while the call was queued. QPointer reads null after a deletion.
            if (control && control->isEnabled() && !control->isHidden())
                press(*control);
        },
        Qt::QueuedConnection);
}

// A control that acts when pressed: a push button with Press (and,
// when it takes the focus, SetFocus), and no children of its own (an
// image button's two pictures are one control).
template <typename Control, typename Press>
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(Control* control, QAccessible::Role role, Press press)
        : QAccessibleWidget(control, role), press_(press)
    {
    }

    // These three overrides must agree; the base class would otherwise report child widgets.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        if (widget()->focusPolicy() != Qt::NoFocus)
            names << setFocusAction();
        return names;
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            pressLater(static_cast<Control*>(widget()), press_);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // Copied into each queued call, so a pending press does not depend on this interface still
    // existing.
    Press press_;
};

template <typename Control, typename Press>
QAccessibleInterface* pressable(Control* control, QAccessible::Role role, Press press)
{
    return new PressableAccessible<Control, Press>(control, role, press);
}

// The containers listed, with their children in order.
QHash<const QObject*, QList<QPointer<QWidget>>>& listedChildren()
{
    // Keys are only compared, never dereferenced. The values are QPointers, so a deleted child
    // reads as null instead of dangling.
    static QHash<const QObject*, QList<QPointer<QWidget>>> listed;
    return listed;
}

// A listed container: of its children, those shown.
class ShownChildrenAccessible : public QAccessibleWidget {
public:
    explicit ShownChildrenAccessible(QWidget* container) : QAccessibleWidget(container, QAccessible::Grouping) {}

    // Indexes count shown children only: with A, B and C listed and B hidden, the count is 2,
    // child(1) is C and B's index is -1.
    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> controls = shown();
        return index >= 0 && index < controls.size() ? QAccessible::queryAccessibleInterface(controls[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(shown().indexOf(child->object())) : -1;
    }

private:
    QList<QWidget*> shown() const
    {
        QList<QWidget*> controls;
        // The list is rebuilt on every query, so nothing needs refreshing after a show or hide.
        // isHidden() concerns the control itself, so a control still counts while its window is
        // not yet shown.
        for (const QPointer<QWidget>& control : listedChildren().value(object()))
            if (control && !control->isHidden())
                controls << control.data();
        return controls;
    }
};

// A part of the status line: static text reading as the line shows it;
// its description names the part.
class StatusPartAccessible : public QAccessibleWidget {
public:
    explicit StatusPartAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* label = static_cast<const QLabel*>(widget());
        if (t == QAccessible::Name)
            return StatusLine::shownText(label->text());
        if (t == QAccessible::Description)
            return label->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

// The first match wins, so a listed container that is also a button, swatch or picture view gets
// the pressable interface.
QAccessibleInterface* controlInterface(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<ImageButton*>(object))
        return pressable(button, QAccessible::Button, [](ImageButton& b) { emit b.activated(); });
    if (auto* swatch = qobject_cast<Swatch*>(object))
        return pressable(swatch, QAccessible::Button, [](Swatch& s) { emit s.clicked(s.index()); });
    if (auto* view = qobject_cast<PictureView*>(object))
        return pressable(view, QAccessible::Graphic, [](PictureView& v) { v.pickAtCursor(); });
    // Qt caches the interface it gets for an object, so list a container before it is first
    // queried.
    if (auto* container = qobject_cast<QWidget*>(object); container && listedChildren().contains(container))
        return new ShownChildrenAccessible(container);
    if (auto* line = qobject_cast<StatusLine*>(object))
        return new QAccessibleWidget(line, QAccessible::StatusBar);
    if (auto* label = qobject_cast<QLabel*>(object); label && qobject_cast<StatusLine*>(label->parentWidget()))
        return new StatusPartAccessible(label);
    if (auto* form = qobject_cast<Form1*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    // Null declines the object, and Qt goes on to its other factories and built-in interfaces.
    return nullptr;
}

} // namespace

void installAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlInterface);
        return true;
    }();
    (void)installed;
}

void listAccessibleChildren(QWidget* container, const QList<QWidget*>& children)
{
    // Creates the entry on first use; a later call replaces the list. An empty list still marks
    // the container as listed, with no children.
    QList<QPointer<QWidget>>& listed = listedChildren()[container];
    listed.clear();
    for (QWidget* child : children)
        listed << child;
    // Without this, a new object at the same address would be taken for the listed container.
    QObject::connect(container, &QObject::destroyed, [container] { listedChildren().remove(container); });
}

void tellShownOrHidden(QWidget* control)
{
    if (!QAccessible::isActive())
        return;
    // Chosen from the control's present state, so call this after the show or hide, not before.
    QAccessibleEvent event(control, control->isHidden() ? QAccessible::ObjectDestroyed : QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&event);
}

} // namespace vantrel
