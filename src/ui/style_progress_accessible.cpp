#include "ui/style_progress_accessible.h"

#include "ui/style_progress.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

class CProgressInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit CProgressInterface(StyleProgress* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return Bar()->GetPos(); }
    // Only the job sets the position: a screen reader reads it and does not move it.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return Range().second; }
    QVariant minimumValue() const override { return Range().first; }
    QVariant minimumStepSize() const override { return 0; }

private:
    StyleProgress* Bar() const { return static_cast<StyleProgress*>(widget()); }
    std::pair<int, int> Range() const {
        int lower = 0;
        int upper = 0;
        Bar()->GetRange(lower, upper);
        return {lower, upper};
    }
};

} // namespace

QAccessibleInterface* StyleProgressAccessible(const QString& className, QObject* object) {
    // The bar declares no class of its own to Qt's meta-objects: it is asked for as a QWidget.
    if (className != QLatin1String("QWidget"))
        return nullptr;
    auto* bar = dynamic_cast<StyleProgress*>(object);
    return bar ? new CProgressInterface(bar) : nullptr;
}
