/*
 * Answers the module's water-level requests with made-up gauge data. The observer set by start()
 * picks the requests out of the dispatcher's posts and hands them to onPosted() through m_context,
 * so that no answer is made inside the posting call. onPosted() chooses the answers, and deliver()
 * sends each through a timer after the reply delay. m_mutex guards the settings, the connection
 * flag and the counters; it is not recursive, so onPosted() holds it only for short reads and
 * writes, never around its helpers.
 */
#include "WaterLevelSource.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimer>

#include <cmath>

#include "FakeEventDispatcher.h"
#include "core/utils/HandOver.h"
#include "korvel/event_dispatch/Events.h"

namespace sim {

namespace {

// Three posts along the demo waterway, inside the demo charts.
const std::vector<WaterPost>& waterPosts()
{
    // The order matters: marksOf() uses a post's index to shift its tide, and its altitude as the
    // base that the tide is added to.
    static const std::vector<WaterPost> posts = {
        {L"WP-1", L"Skarvel West", 54.4935, 2.9536, 0.5},
        {L"WP-2", L"Skarvel Centre", 54.5000, 3.0000, 1.2},
        {L"WP-3", L"Skarvel East", 54.5065, 3.0464, 0.8},
    };
    return posts;
}

constexpr double kTidePeriodS = 44712.0;  // 12 h 25 min
constexpr double kPi = 3.14159265358979323846;

}  // namespace

WaterLevelSource::WaterLevelSource(std::shared_ptr<FakeEventDispatcher> dispatcher)
    : m_dispatcher(dispatcher), m_credentials{QStringLiteral("192.0.2.30:4610"), QStringLiteral("gauge"),
                                              QStringLiteral("demo")},
      m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
}

// start() leaves its observer with the dispatcher, which may outlive this object; the flag tells
// the observer to do nothing from now on.
WaterLevelSource::~WaterLevelSource()
{
    *m_alive = false;
}

void WaterLevelSource::start()
{
    auto dispatcher = m_dispatcher.lock();
    if (!dispatcher)
        return;
    std::weak_ptr<bool> alive = m_alive;
    QObject* context = m_context.get();
    dispatcher->addPostObserver([this, alive, context](const FakeEventDispatcher::Posted& posted) {
        // Relies on the four request ids being consecutive. The answers have ids outside this
        // range, so they are not taken for requests.
        if (posted.id < int(Events::WaterpostsConnect) || posted.id > int(Events::WaterpostsRequestMarks))
            return;
        // The payload is copied into the task, because the posted event is only borrowed for the
        // length of this call.
        if (auto living = alive.lock(); living && *living)
            korvel::ecs::postTo(context, [this, id = posted.id, payload = posted.payload] { onPosted(id, payload); });
    });
}

Credentials WaterLevelSource::credentials() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_credentials;
}

void WaterLevelSource::setCredentials(const Credentials& credentials)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_credentials = credentials;
}

// Stays in force until changed, not for one request only; nullopt brings back Connected. Wrong
// credentials are answered with WrongParameters whatever is set here.
void WaterLevelSource::setConnectStatus(std::optional<Status> status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectStatus = status;
}

// Read when an answer is scheduled, so answers already waiting keep their old delay.
void WaterLevelSource::setReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delay = delay;
}

// The clock must not be empty, and must not call back into this source: marksOf() calls it with
// m_mutex held.
void WaterLevelSource::setClock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

std::vector<WaterPost> WaterLevelSource::posts() const
{
    return waterPosts();
}

std::vector<WaterMark> WaterLevelSource::marksOf(const std::wstring& postId) const
{
    int64_t now = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        now = m_clock();
    }
    const auto& posts = waterPosts();
    for (std::size_t i = 0; i < posts.size(); ++i) {
        if (posts[i].id != postId)
            continue;
        // Rounds down to the hour: 7300 gives 7200. A time on the hour is its own last mark.
        const int64_t last = now / 3600 * 3600;
        std::vector<WaterMark> marks;
        // Counts down so that the oldest mark, 47 hours before the last, comes first.
        for (int k = kMarks - 1; k >= 0; --k) {
            const int64_t t = last - int64_t(k) * 3600;
            // A semi-diurnal tide with a small diurnal part, shifted along the waterway.
            const double phase = 2 * kPi * double(t) / kTidePeriodS + 0.6 * double(i);
            // Stays between 0.45 and 2.55. The 0.6 added to the phase per post puts each post's
            // curve about 71 minutes ahead of the previous one's. The value depends only on the
            // hour and the post, so asking again gives the same marks.
            const double tide = 1.5 + 0.9 * std::sin(phase) + 0.15 * std::sin(phase / 2 + 1.0);
            // The tide alone is rounded to hundredths: 1.234 at a post of altitude 1.2 gives 1.2 +
            // 1.23 = 2.43.
            marks.push_back({t, posts[i].altitude + std::round(tide * 100) / 100});
        }
        return marks;
    }
    return {};
}

bool WaterLevelSource::connected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

int WaterLevelSource::answered(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Slot 0 of the array is unused, so that ids index it directly.
    return id >= 1 && id <= 4 ? m_answered[id] : 0;
}

void WaterLevelSource::onPosted(int id, const std::any& payload)
{
    switch (static_cast<Events>(id)) {
    case Events::WaterpostsInit:
        // The module waits for the status that ends its initialisation; not connected yet reads
        // as a broken connection, which it tells nobody.
        deliver(int(Events::WaterpostsCredentials), credentials());
        deliver(int(Events::WaterpostsConnectionStatus), connected() ? Status::Connected : Status::ConnectionBroken);
        break;
    case Events::WaterpostsConnect:
        // The payload's type tells the request: credentials ask to connect, a nullptr asks to
        // disconnect. Another type gets no answer and is not counted.
        if (const auto* asked = std::any_cast<Credentials>(&payload)) {
            const Credentials own = credentials();
            const bool match =
                asked->address == own.address && asked->login == own.login && asked->password == own.password;
            std::optional<Status> scripted;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                scripted = m_connectStatus;
            }
            const Status status = !match ? Status::WrongParameters : scripted.value_or(Status::Connected);
            deliver(int(Events::WaterpostsConnectionStatus), status);
            // The networking status follows only a successful connection; a refused one sends the
            // connection status alone.
            if (status == Status::Connected)
                deliver(int(Events::WaterpostsNetworkingStatus), true);
        } else if (std::any_cast<std::nullptr_t>(&payload)) {
            deliver(int(Events::WaterpostsConnectionStatus), Status::ConnectionBroken);
            deliver(int(Events::WaterpostsNetworkingStatus), false);
        } else {
            return;
        }
        break;
    case Events::WaterpostsRequestList: deliver(int(Events::WaterpostsList), waterPosts()); break;
    case Events::WaterpostsRequestMarks:
        if (const auto* postId = std::any_cast<std::wstring>(&payload)) {
            WaterMarkInfo info;
            info.postId = *postId;
            info.marks = marksOf(*postId);
            // The time of the newest mark. An unknown post is still answered, with no marks and
            // time 0.
            info.time = info.marks.empty() ? 0 : uint32_t(info.marks.back().time);
            deliver(int(Events::WaterpostsWaterMarks), info);
        } else {
            return;
        }
        break;
    default: return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_answered[id];
}

// A connection status must carry a Status, or the any_cast throws.
void WaterLevelSource::deliver(int id, std::any payload)
{
    if (id == int(Events::WaterpostsConnectionStatus)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Changes when the answer is scheduled, so with a reply delay connected() is ahead of what
        // the module has been told.
        m_connected = std::any_cast<Status>(payload) == Status::Connected;
    }
    std::chrono::milliseconds delay;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        delay = m_delay;
    }
    std::weak_ptr<FakeEventDispatcher> weak = m_dispatcher;
    // Even a delay of 0 waits for the event loop. With m_context as the timer's context, answers
    // still waiting are discarded when the source is destroyed.
    QTimer::singleShot(delay, m_context.get(), [weak, id, payload = std::move(payload)] {
        if (auto dispatcher = weak.lock())
            dispatcher->deliver(id, korvel::event_dispatch::EventIdentity::empty(), payload);
    });
}

QJsonValue waterpostsSection(const WaterLevelSource* source)
{
    // The cast picks one QJsonValue constructor; a size_t would be ambiguous.
    return QJsonObject{{"posts", source ? int(source->posts().size()) : 0},
                       {"connected", source ? source->connected() : false}};
}

}  // namespace sim
