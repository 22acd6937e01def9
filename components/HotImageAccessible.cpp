// SPDX-License-Identifier: MIT
#include "HotImageAccessible.h"

#include "HotImage.h"
#include "ScreenPixels.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace vostrel {

// ---------------------------------------------------------------------------------------------
// THotImage for assistive technology: the widget, and one button for each of its spots.

namespace {

using spotgeometry::SpotBox;

// One spot shown as a button, held by its place in the list and not by pointer. If the list
// changes, the object stands for whatever spot now has that index, and it turns invalid once the
// index reaches the count. HotImageAccessible::child makes these objects, and a press goes back to
// the widget through ActivateSpot.
class SpotAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    SpotAccessible(THotImage* image, int index) : image_(image), index_(index) {}

    bool isValid() const override {
        return image_ != nullptr && index_ < image_->HotSpots().Count();
    }
    // A spot has no QObject of its own, so events about it must be built from this interface, as
    // AnnounceFocusSpot does.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return image_ == nullptr ? nullptr : image_->window()->windowHandle();
    }
    QAccessibleInterface* parent() const override {
        return image_ == nullptr ? nullptr : QAccessible::queryAccessibleInterface(image_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        TSpot* spot = Spot();
        if (spot == nullptr) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return image_->SpotName(spot);
        case QAccessible::Description:
            return QString::fromLatin1(spot->HintText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        TSpot* spot = Spot();
        if (spot == nullptr) {
            return {};
        }
        // The box goes from picture pixels to widget coordinates, then to global ones, then to
        // screen pixels. HotImageAccessible::childAt takes the way back, so the two must stay in
        // step.
        const QRect r = image_->GetPictureMapping().ToClient(SpotBox(spot));
        return ToScreenPixels(image_, QRect(image_->mapToGlobal(r.topLeft()), r.size()));
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        TSpot* spot = Spot();
        if (spot == nullptr) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // The widget keeps its focus spot after losing the keyboard focus, so the spot alone does
        // not tell whether it is focused.
        s.focused = image_->hasFocus() && image_->FocusSpot() == spot;
        s.invisible = !image_->isVisible();
        s.disabled = !image_->isEnabled() || !spot->IsActive();
        s.hotTracked = image_->HotSpot() == spot;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // ActivateSpot makes its own checks, so a press on an inactive spot or a disabled picture
        // does nothing.
        if (name == pressAction() && Spot() != nullptr) {
            image_->ActivateSpot(Spot());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int Index() const { return index_; }
    const THotImage* Image() const { return image_.data(); }

  private:
    // The validity test comes first because Items throws for an index outside the list. Callers
    // get null instead, both for a shortened list and for a destroyed widget, whose QPointer has
    // become null.
    TSpot* Spot() const { return isValid() ? image_->HotSpots().Items(index_) : nullptr; }

    QPointer<THotImage> image_;
    int index_;
};

// The picture's value is the ID of its current spot (a table: the number last played), so that
// a screen reader hears each change as it happens.
class HotImageAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit HotImageAccessible(THotImage* image)
        : QAccessibleWidget(image, QAccessible::Grouping) {
        image->setProperty(kScreenPixelChildren, true);
    }
    // Frees the spot interfaces registered by child(), including those whose index now lies past
    // the end of the list. An ID of 0 marks a slot for which none was made.
    ~HotImageAccessible() override {
        for (QAccessible::Id id : ids_) {
            if (id != 0) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
    }
    // A copy would hold the same IDs and delete their interfaces a second time.
    HotImageAccessible(const HotImageAccessible&) = delete;
    HotImageAccessible& operator=(const HotImageAccessible&) = delete;

    THotImage* Image() const { return static_cast<THotImage*>(widget()); }

    int childCount() const override { return Image()->HotSpots().Count(); }
    // Makes spot interfaces on first request and returns the same one afterwards. Asking for child
    // 3 first grows ids_ to four entries, leaves 0 to 2 at zero and registers only the last. An
    // index of -1 from IndexOf gives null here, which childAt and focusChild rely on.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        if (ids_.size() <= static_cast<std::size_t>(index)) {
            ids_.resize(static_cast<std::size_t>(index) + 1, 0);
        }
        // Taken only after the resize, which may move the entries and leave an earlier reference
        // dangling.
        QAccessible::Id& id = ids_[static_cast<std::size_t>(index)];
        if (id == 0) {
            id = QAccessible::registerAccessibleInterface(new SpotAccessible(Image(), index));
        }
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* spot = dynamic_cast<const SpotAccessible*>(child);
        // Turns away spots of another picture, and those whose index the list no longer reaches.
        return spot != nullptr && spot->Image() == Image() && spot->Index() < childCount()
                   ? spot->Index()
                   : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint global = FromScreenPixels(Image(), QPoint(x, y));
        TSpot* spot = Image()->SpotAtPos(Image()->mapFromGlobal(global));
        return spot == nullptr ? nullptr : child(Image()->HotSpots().IndexOf(spot));
    }
    QAccessibleInterface* focusChild() const override {
        TSpot* spot = Image()->hasFocus() ? Image()->FocusSpot() : nullptr;
        return spot == nullptr ? nullptr : child(Image()->HotSpots().IndexOf(spot));
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return Image()->AccessibleText();
        case QAccessible::Value:
            return Image()->SpotName(Image()->CurrentSpot());
        case QAccessible::Description:
            return Image()->AccessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }
    // The value as a number is the spot's ID, while text() gives the same spot's name; with no
    // current spot it is an invalid QVariant.
    QVariant currentValue() const override {
        TSpot* spot = Image()->CurrentSpot();
        return spot == nullptr ? QVariant() : QVariant(spot->ID);
    }
    void setCurrentValue(const QVariant&) override {} // played from the spots, not set
    QVariant maximumValue() const override { return Bound(true); }
    QVariant minimumValue() const override { return Bound(false); }
    QVariant minimumStepSize() const override { return 1; }

  private:
    // An invalid variant means nothing has been seen yet, so the first ID is taken as it is. IDs
    // 5, 2 and 9 give 9 for the highest and 2 for the lowest; an empty list leaves the result
    // invalid. Inactive spots count too.
    QVariant Bound(bool highest) const {
        const THotSpots& spots = Image()->HotSpots();
        QVariant bound;
        for (int i = 0; i < spots.Count(); ++i) {
            const int id = spots.Items(i)->ID;
            if (!bound.isValid() || (highest ? id > bound.toInt() : id < bound.toInt())) {
                bound = id;
            }
        }
        return bound;
    }

    mutable std::vector<QAccessible::Id> ids_;
};

// Qt asks with the class name of the object and then of its base classes, so a subclass of
// THotImage is served as well. Null lets Qt go on looking.
QAccessibleInterface* HotImageAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(THotImage::staticMetaObject.className())) {
        if (auto* image = qobject_cast<THotImage*>(object)) {
            return new HotImageAccessible(image);
        }
    }
    return nullptr;
}

} // namespace

bool InstallHotImageAccessibleFactory() {
    // The initialiser of a local static runs once, so repeated calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(HotImageAccessibleFactory);
        return true;
    }();
    return installed;
}

// ---------------------------------------------------------------------------------------------
// What THotImage tells assistive technology.

void THotImage::Announce(QAccessibleEvent& event) {
    // The platform passes events on only while assistive technology listens.
    if (const auto observer = AccessibleEventObserver()) {
        // This is a copy of the stored function, so an observer may replace or clear itself while
        // it runs.
        observer(event);
    }
    QAccessible::updateAccessibility(&event);
}

// One observer shared by all pictures, returned by reference so that a caller can set or clear it.
std::function<void(const QAccessibleEvent&)>& THotImage::AccessibleEventObserver() {
    static std::function<void(const QAccessibleEvent&)> observer;
    return observer;
}

void THotImage::UpdateAccessibleText() {
    setAccessibleDescription(hotSpot_ != nullptr ? QString::fromLatin1(hotSpot_->HintText) : hint_);
    // The spot under the mouse is told apart from the current one, in the description.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    Announce(event);
}

QString THotImage::SpotName(TSpot* spot) const {
    if (spot == nullptr) {
        return {};
    }
    QString name =
        spot->HintText.empty() ? QString::number(spot->ID) : QString::fromLatin1(spot->HintText);
    if (OnGetSpotName) {
        OnGetSpotName(*this, spot, name);
    }
    return name;
}

// The text that typed keys are matched against in SpotWithKey. By default, with IDs 1 and 12,
// typing 1 finds the first spot and a following 2 leads on to the second.
QString THotImage::SpotKey(TSpot* spot) const {
    if (spot == nullptr) {
        return {};
    }
    QString key = QString::number(spot->ID);
    if (OnGetSpotKey) {
        OnGetSpotKey(*this, spot, key);
    }
    return key;
}

QString THotImage::AccessibleText() const {
    const QString name = accessibleName();
    if (currentSpot_ == nullptr) {
        return name;
    }
    return name + QStringLiteral(", ") + SpotName(currentSpot_);
}

QString THotImage::AccessibleDescription() const {
    // The hot spot stays as it was when the mouse leaves; a mouse elsewhere hovers nothing.
    if (hotSpot_ == nullptr || !mouseInside_) {
        return hint_;
    }
    QString text = SpotName(hotSpot_);
    // The hint is added only if the name does not already say it: name and hint "Red" give "Red",
    // but the name "Seventeen" gives "Seventeen, Red".
    if (!hotSpot_->HintText.empty() && text != QString::fromLatin1(hotSpot_->HintText)) {
        text += QStringLiteral(", ") + QString::fromLatin1(hotSpot_->HintText);
    }
    return text;
}

// A spot outside the list counts as none. Setting the same spot again is still announced, so a
// repeated result is heard twice; only going from none to none is silent.
void THotImage::SetCurrentSpot(TSpot* spot) {
    if (spot != nullptr && hotSpots_->IndexOf(spot) < 0) {
        spot = nullptr;
    }
    const bool changed = spot != currentSpot_;
    // Stored before the events go out, since a listener may ask for the name or value while
    // handling them.
    currentSpot_ = spot;
    if (!changed && spot == nullptr) {
        return;
    }
    // The name tells it to a reader looking at the widget; the value change is what a screen
    // reader speaks as it happens.
    QAccessibleEvent name(this, QAccessible::NameChanged);
    Announce(name);
    QAccessibleValueChangeEvent value(this, SpotName(spot));
    Announce(value);
}

void THotImage::AnnounceFocusSpot() {
    // Unlike Announce, this stops early when no assistive technology is active, which avoids
    // creating interfaces for nobody; the observer then gets no focus event either.
    if (!QAccessible::isActive() || !hasFocus() || focusSpot_ == nullptr) {
        return;
    }
    QAccessibleInterface* self = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* child =
        self == nullptr ? nullptr : self->child(hotSpots_->IndexOf(focusSpot_));
    if (child != nullptr) {
        QAccessibleEvent event(child, QAccessible::Focus);
        Announce(event);
    }
}

} // namespace vostrel
