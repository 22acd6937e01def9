// SPDX-License-Identifier: MIT
#include "AccessiblePixels.h"

#include <QAccessible>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <utility>

#include "CologridAccessible.h"
#include "HotImageAccessible.h"
#include "ScreenPixels.h"
#include "UpDown.h"

namespace vostrel {

namespace {

// Set while the wrapped interface itself is asked for, so that the factory stands aside.
bool asking = false;

// A child of a widget that is no object of its own (a cell of an item view, a tab of a tab
// bar), reporting its place in screen pixels. The child itself stays its widget's; it may go
// at any time, and this wrapper then answers as invalid.
class ChildPixelInterface : public QAccessibleInterface {
  public:
    // Only the child's id is kept, not its pointer, because the child can be deleted while this
    // wrapper is still held.
    ChildPixelInterface(QWidget* widget, QAccessible::Id inner) : widget_(widget), inner_(inner) {}

    // Looked up anew on each call; gives null once Qt no longer knows the id, which is why the
    // methods below test it before use.
    QAccessibleInterface* Inner() const { return QAccessible::accessibleInterface(inner_); }

    bool isValid() const override {
        return widget_ != nullptr && Inner() != nullptr && Inner()->isValid();
    }
    // Null, as for the children that get wrapped: ScreenPixelInterface::Wrapped hands on a child
    // that has an object without wrapping it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Inner() != nullptr ? Inner()->window() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return Inner() != nullptr ? Inner()->relations(match)
                                  : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    // From here on the child is presented as a leaf, with no children and no focus child of its
    // own.
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Asks for the widget's interface anew, so that a client going up from a cell arrives at the
    // interface Qt holds for the widget.
    QAccessibleInterface* parent() const override {
        return widget_ != nullptr ? QAccessible::queryAccessibleInterface(widget_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return Inner() != nullptr ? Inner()->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (Inner() != nullptr) {
            Inner()->setText(t, text);
        }
    }
    // The wrapped child reports widget pixels; widget_ is what the conversion is made for.
    QRect rect() const override {
        return Inner() != nullptr ? ToScreenPixels(widget_, Inner()->rect()) : QRect();
    }
    QAccessible::Role role() const override {
        return Inner() != nullptr ? Inner()->role() : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        // A child that has gone is marked invalid, so a client still holding this wrapper can tell
        // it from a plain child with no state set.
        if (Inner() == nullptr) {
            QAccessible::State s;
            s.invalid = true;
            return s;
        }
        return Inner()->state();
    }
    // The special interfaces are the wrapped child's own, so calls made through them are answered
    // there and not by this class.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return Inner() != nullptr ? Inner()->interface_cast(t) : nullptr;
    }

  private:
    QPointer<QWidget> widget_;
    QAccessible::Id inner_;
};

// Stands in for a widget's own interface: most questions go on to the wrapped one, places are
// converted to screen pixels, and children without an object are handed out through
// ChildPixelInterface. For an edit box bound to an UpDown it also acts as a spin box, which is
// what the second base is for.
class ScreenPixelInterface : public QAccessibleInterface, public QAccessibleValueInterface {
  public:
    ScreenPixelInterface(QWidget* widget, QAccessibleInterface* inner)
        : widget_(widget), inner_(QAccessible::uniqueId(inner)) {}
    ~ScreenPixelInterface() override {
        // Only the wrappers made by Wrapped are deleted here; the children they stand for belong
        // to the widget. Each id is looked up first, since Qt may have dropped the wrapper
        // already.
        for (QAccessible::Id id : std::as_const(children_)) {
            if (QAccessible::accessibleInterface(id) != nullptr) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
        // The wrapped interface lives as long as this one; the cache maps the widget to this.
        if (QAccessible::accessibleInterface(inner_) != nullptr) {
            QAccessible::deleteAccessibleInterface(inner_);
        }
    }
    // A copy would delete the same interfaces a second time.
    ScreenPixelInterface(const ScreenPixelInterface&) = delete;
    ScreenPixelInterface& operator=(const ScreenPixelInterface&) = delete;

    QAccessibleInterface* Inner() const { return QAccessible::accessibleInterface(inner_); }

    bool isValid() const override { return Inner() != nullptr && Inner()->isValid(); }
    QObject* object() const override { return Inner() != nullptr ? Inner()->object() : nullptr; }
    QWindow* window() const override { return Inner() != nullptr ? Inner()->window() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return Inner() != nullptr ? Inner()->relations(match)
                                  : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    // Goes through Wrapped, so a focused cell reports its place in the same pixels as one reached
    // by child.
    QAccessibleInterface* focusChild() const override {
        return Inner() != nullptr ? Wrapped(Inner()->focusChild()) : nullptr;
    }
    // x and y are screen pixels. The wrapped interface's own childAt is used only where the
    // widget's children report screen pixels themselves; otherwise the search is done here in
    // widget pixels.
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* inner = Inner();
        if (inner == nullptr || widget_ == nullptr) {
            return nullptr;
        }
        if (widget_->property(kScreenPixelChildren).toBool()) {
            return inner->childAt(x, y);
        }
        // Children that are widgets are found by their own place; Qt's other children report
        // widget pixels.
        const QPoint global = FromScreenPixels(widget_, QPoint(x, y));
        // Runs from the last child to the first, so where places overlap the child with the higher
        // index is found.
        for (int i = inner->childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* child = inner->child(i);
            if (child == nullptr || !child->isValid()) {
                continue;
            }
            // A child widget's interface may already report screen pixels, which cannot be
            // compared with global, so its place is taken from the widget itself. A hidden widget
            // is passed over.
            if (auto* w = qobject_cast<QWidget*>(child->object())) {
                if (w->isVisible() &&
                    QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global)) {
                    return child;
                }
            } else if (child->rect().contains(global)) {
                // This child has no widget behind it, so its rect is still in widget pixels and it
                // is wrapped before it leaves.
                return Wrapped(child);
            }
        }
        return nullptr;
    }
    QAccessibleInterface* parent() const override {
        return Inner() != nullptr ? Inner()->parent() : nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        return Inner() != nullptr ? Wrapped(Inner()->child(index)) : nullptr;
    }
    int childCount() const override { return Inner() != nullptr ? Inner()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (Inner() == nullptr) {
            return -1;
        }
        // The widget's own implementation knows its own children only.
        if (const auto* wrapped = dynamic_cast<const ChildPixelInterface*>(child)) {
            child = wrapped->Inner();
        }
        // The argument is null here when it was a wrapper whose child has gone; the answer is then
        // -1, as for an unknown child.
        return child != nullptr ? Inner()->indexOfChild(child) : -1;
    }
    QString text(QAccessible::Text t) const override {
        if (Inner() == nullptr) {
            return {};
        }
        // Adds the range of a bound UpDown to the description. With position texts "0" and "100"
        // and an increment of 5, a description "Bet" becomes "Bet; 0 to 100, in steps of 5"; an
        // empty one becomes the range alone.
        if (t == QAccessible::Description && Bound() != nullptr) {
            const UpDown* upDown = Bound();
            QString description = Inner()->text(t);
            const QString range =
                QStringLiteral("%1 to %2, in steps of %3")
                    .arg(upDown->PositionText(upDown->Min()), upDown->PositionText(upDown->Max()))
                    .arg(upDown->Increment());
            return description.isEmpty() ? range : description + QStringLiteral("; ") + range;
        }
        return Inner()->text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (Inner() != nullptr) {
            Inner()->setText(t, text);
        }
    }
    QRect rect() const override {
        if (Inner() == nullptr) {
            return {};
        }
        return ToScreenPixels(widget_, Inner()->rect());
    }
    QAccessible::Role role() const override {
        if (Inner() == nullptr) {
            return QAccessible::NoRole;
        }
        // The role has to agree with interface_cast, which offers the value interface under the
        // same condition.
        return Bound() != nullptr ? QAccessible::SpinBox : Inner()->role();
    }
    QAccessible::State state() const override {
        return Inner() != nullptr ? Inner()->state() : QAccessible::State();
    }
    QColor foregroundColor() const override {
        return Inner() != nullptr ? Inner()->foregroundColor() : QColor();
    }
    QColor backgroundColor() const override {
        return Inner() != nullptr ? Inner()->backgroundColor() : QColor();
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface && Bound() != nullptr) {
            // The cast is needed because the result is a void pointer: it must point at the
            // QAccessibleValueInterface part of this object, not at its start.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return Inner() != nullptr ? Inner()->interface_cast(t) : nullptr;
    }

    // The value of an edit box bound to an up-down control: its position.
    QVariant currentValue() const override {
        const UpDown* upDown = Bound();
        // An edit box with no UpDown gives an empty QVariant, as do the limits and the step below.
        // The braces refuse a narrowing conversion to int.
        return upDown != nullptr ? QVariant(int{upDown->Position()}) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override {
        UpDown* upDown = Bound();
        // A disabled control keeps its position, just as it would for a user; values that cannot
        // become an int are ignored.
        if (upDown != nullptr && upDown->isEnabled() && value.canConvert<int>()) {
            upDown->SetPosition(value.toInt());
        }
    }
    QVariant maximumValue() const override {
        return Bound() != nullptr ? QVariant(int{Bound()->Max()}) : QVariant();
    }
    QVariant minimumValue() const override {
        return Bound() != nullptr ? QVariant(int{Bound()->Min()}) : QVariant();
    }
    QVariant minimumStepSize() const override {
        return Bound() != nullptr ? QVariant(Bound()->Increment()) : QVariant();
    }

  private:
    // Looked up on each call and not stored, so the answer follows the present binding and no
    // pointer to a deleted UpDown is kept.
    UpDown* Bound() const { return widget_ != nullptr ? UpDown::BoundTo(widget_) : nullptr; }

    // A child as this interface hands it out: a widget's own interface (wrapped already), the
    // children of a widget that reports screen pixels itself as they are, any other wrapped.
    QAccessibleInterface* Wrapped(QAccessibleInterface* child) const {
        // Beyond the cases named above, null passes through, and so does a child whose widget has
        // gone.
        if (child == nullptr || child->object() != nullptr || widget_ == nullptr ||
            widget_->property(kScreenPixelChildren).toBool()) {
            return child;
        }
        const QAccessible::Id id = QAccessible::uniqueId(child);
        // The same child gets the same wrapper each time, so a client can recognise it. If Qt has
        // dropped the wrapper, a new one is made below and insert replaces the old entry.
        if (const auto found = children_.constFind(id); found != children_.constEnd()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found.value())) {
                return known;
            }
        }
        // The sweep runs only when the table holds 257 entries or more, to keep ordinary lookups
        // short. Entries whose child still lives are kept, so this is no upper limit on the size.
        if (children_.size() > 256) {
            // Children that their widget has let go of (a view's cells after a reset).
            for (auto it = children_.begin(); it != children_.end();) {
                if (QAccessible::accessibleInterface(it.key()) == nullptr) {
                    QAccessible::deleteAccessibleInterface(it.value());
                    // erase returns the next entry, so the iterator is advanced by hand only in
                    // the other branch.
                    it = children_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        auto* wrapper = new ChildPixelInterface(widget_, id);
        // Registering places the wrapper in Qt's cache; the id it returns is what the lookup, the
        // sweep and the destructor use to reach it.
        children_.insert(id, QAccessible::registerAccessibleInterface(wrapper));
        return wrapper;
    }

    // From the id of a widget's child to the id of its wrapper. Mutable because const methods such
    // as child and focusChild create wrappers on demand.
    mutable QHash<QAccessible::Id, QAccessible::Id> children_;

    // Becomes null when the widget is destroyed, which the methods here test for.
    QPointer<QWidget> widget_;
    QAccessible::Id inner_;
};

// Called by Qt when an object needs an interface. Null means that this factory has none to offer,
// and Qt goes on to its other sources; objects that are not widgets are left to those.
QAccessibleInterface* ScreenPixelFactory(const QString& /*key*/, QObject* object) {
    if (asking || object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    // The query below comes back to this factory for the same object. With asking set, that inner
    // call returns null and the widget's ordinary interface is found; without it the two would
    // call each other endlessly.
    asking = true;
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(object);
    asking = false;
    if (inner == nullptr) {
        return nullptr;
    }
    // The cast holds because isWidgetType was tested above. The new interface takes over inner and
    // deletes it in its destructor.
    return new ScreenPixelInterface(static_cast<QWidget*>(object), inner);
}

} // namespace

void InstallScreenPixelAccessibility() {
    // The components' own factories first, so that this one comes before them.
    InstallMgridAccessibleFactory();
    InstallHotImageAccessibleFactory();
    // Qt asks the factory installed last first. Removing this one before installing it puts it
    // last again on a repeated call, instead of leaving it at its earlier place.
    QAccessible::removeFactory(ScreenPixelFactory);
    QAccessible::installFactory(ScreenPixelFactory);
}

} // namespace vostrel
