#pragma once
#include "routes/VoyageRowsModel.h"

namespace korvel::ecs::gui {

// The voyage widget: parameters of the active voyage.
// LATER(voyage widget): the rows; so far it follows the voyage state and the date format.
class VoyageWidgetModel : public VoyageRowsModel
{
    Q_OBJECT
    Q_PROPERTY(int dateFormat READ dateFormat NOTIFY dateFormatChanged)
public:
    explicit VoyageWidgetModel(QObject* parent = nullptr);
    void initialize();

    int dateFormat() const { return m_dateFormat; }

signals:
    void dateFormatChanged();

private:
    void setDateFormat(int format);
    int m_dateFormat = 0;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
