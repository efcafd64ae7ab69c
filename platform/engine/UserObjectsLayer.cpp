/*
 * Draws short lists of objects directly, and long ones through an image made on a single worker
 * thread. paint shows the last image, moved to the current view, and starts at most one make at a
 * time; make stores its result and calls ready, and the frame that follows finds it or starts the
 * next. The mutex guards the image, the busy flag and the callback.
 */
#include "UserObjectsLayer.h"

#include <QPainter>

#include "ScenePainter.h"
#include "core/utils/HandOver.h"

namespace sim {

namespace {

bool sameView(const SceneView& a, const SceneView& b)
{
    return a.latitude == b.latitude && a.longitude == b.longitude && a.scale == b.scale && a.rotation == b.rotation &&
           a.width == b.width && a.height == b.height;
}

}  // namespace

UserObjectsLayer::UserObjectsLayer(std::function<void()> ready) : m_ready(std::move(ready))
{
    m_worker.setMaxThreadCount(1);
}

UserObjectsLayer::~UserObjectsLayer()
{
    detach();
}

// The lock is released before the wait, because a running make needs it to finish.
void UserObjectsLayer::detach()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready = nullptr;
    }
    korvel::ecs::waitForPool(m_worker);
}

void UserObjectsLayer::paint(QPainter& painter, const UserObjectPictures& pictures, const SceneView& view, int palette)
{
    if (!pictures || pictures->empty())
        return;
    if (pictures->size() < kDrawnAsideFrom) {
        drawUserObjects(painter, *pictures, view, palette);
        return;
    }
    std::optional<Picture> made;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        made = m_made;
        const bool current =
            made && made->pictures == pictures && made->palette == palette && sameView(made->view, view);
        // No second job is queued while one runs: a view that changed meanwhile is picked up by
        // the frame after ready. After detach nothing starts.
        start = !current && !m_making && m_ready;
        m_making = m_making || start;
    }
    if (start)
        korvel::ecs::startOnPool(m_worker, [this, pictures, view, palette] { make(pictures, view, palette); });
    // Another palette's picture would show the wrong colours: nothing until the new one is there.
    if (!made || made->palette != palette || made->image.isNull())
        return;
    // From the picture's item pixels back to the Mercator plane and on to the frame's.
    bool invertible = false;
    const QTransform back = ViewProjection(made->view).mercatorToItem().inverted(&invertible);
    if (!invertible)
        return;
    painter.save();
    // Qt applies the left transform first: image to Mercator, then Mercator to frame, on top of
    // the painter's own.
    painter.setTransform(back * ViewProjection(view).mercatorToItem(), true);
    painter.drawImage(QRectF(0, 0, made->view.width, made->view.height), made->image);
    painter.restore();
}

void UserObjectsLayer::make(UserObjectPictures pictures, SceneView view, int palette)
{
    Picture picture{QImage(), view, pictures, palette};
    const double ratio = std::max(view.devicePixelRatio, 1.0);
    if (view.width > 0 && view.height > 0) {
        picture.image = QImage(int(view.width * ratio), int(view.height * ratio), QImage::Format_ARGB32_Premultiplied);
        picture.image.fill(Qt::transparent);
        QPainter painter(&picture.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        drawUserObjects(painter, *pictures, view, palette);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_made = std::move(picture);
    m_making = false;
    // Called with the mutex held, so detach cannot clear it midway; the callback must not call
    // paint or detach directly, which would deadlock.
    if (m_ready)
        m_ready();
}

}  // namespace sim
