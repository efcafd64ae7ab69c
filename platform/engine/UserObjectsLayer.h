#pragma once
// The user objects of a scene, drawn beside the frame once they are many: a frame draws the last
// picture made, placed where its view lies in the frame's (scale and rotation are an affine map
// of the Mercator plane, so a picture moves with the chart), and when the objects, the view or
// the palette changed a worker of the layer's own makes the next; the scene is told to draw
// again when it is there. However many objects the user chart holds, a frame waits for none.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QImage>
#include <QThreadPool>

#include "SceneView.h"

class QPainter;

namespace sim {

struct UserObjectPicture;
using UserObjectPictures = std::shared_ptr<const std::vector<UserObjectPicture>>;

class UserObjectsLayer
{
public:
    // Fewer objects than this are drawn with the frame itself.
    static constexpr size_t kDrawnAsideFrom = 1000;

    // `ready` is called from the worker when a new picture is there.
    explicit UserObjectsLayer(std::function<void()> ready);
    // Waits for a picture being made; `ready` is not called any more.
    ~UserObjectsLayer();
    UserObjectsLayer(const UserObjectsLayer&) = delete;
    UserObjectsLayer& operator=(const UserObjectsLayer&) = delete;

    // The frame's user objects: drawn at once when few, else the last picture made.
    void paint(QPainter& painter, const UserObjectPictures& pictures, const SceneView& view, int palette);
    // No more `ready` calls (the scene goes); a picture being made is waited for.
    void detach();

private:
    struct Picture
    {
        QImage image;
        SceneView view;
        UserObjectPictures pictures;
        int palette = 0;
    };

    void make(UserObjectPictures pictures, SceneView view, int palette);

    std::mutex m_mutex;
    std::function<void()> m_ready;
    std::optional<Picture> m_made;
    bool m_making = false;
    QThreadPool m_worker;
};

// Draws the objects on the painter in the view's item pixels; what the layer's worker does.
void drawUserObjects(QPainter& painter, const std::vector<UserObjectPicture>& pictures, const SceneView& view,
                     int palette);

}  // namespace sim
