// Tests of private window messages: delivery in posting order from other threads with
// their buffers, postToWindow waiting for a window that does not exist yet, and refusal
// of numbers outside the private range.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>

#include "pm/window_messages.h"
#include "qt_application.h"

namespace qv {
namespace {

// Only the number is set; the params and buffers keep their defaults.
WindowMessage message(int number) {
    WindowMessage m;
    m.number = number;
    return m;
}

struct Received {
    std::vector<WindowMessage> messages;
};

// Processes events until `count` messages arrived or two seconds passed.
void waitFor(const Received& received, size_t count) {
    QElapsedTimer timer;
    timer.start();
    // Polls the event loop in 20 ms slices. The two-second bound turns a lost message into a
    // failed assertion instead of a hang.
    while (received.messages.size() < count && timer.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

TEST(WindowMessages, DeliveredInPostingOrderFromOtherThreads) {
    ASSERT_NE(qvtest::application(), nullptr);
    Received received;
    QObject window;
    // The inbox is parented to `window`, so findChild can locate it and it dies with the window.
    // The callback moves each message into `received`.
    new WindowMessageInbox([&](WindowMessage& m) { received.messages.push_back(std::move(m)); }, &window);
    registerWindow("order", window.findChild<WindowMessageInbox*>());

    const int perThread = 300;
    // Each poster sends 300 messages whose param1 counts from 0 to 299 and whose buffer1 holds
    // param1's low and high bytes. For example, i = 258 gives buffer {2, 1}.
    auto poster = [&](int number) {
        for (int i = 0; i < perThread; ++i) {
            WindowMessage message;
            message.number = number;
            message.param1 = uint32_t(i);
            message.buffer1 = {uint8_t(i), uint8_t(i >> 8)};
            EXPECT_TRUE(postToWindow("order", std::move(message)));
        }
    };
    // The two distinct numbers let the receiver tell the threads apart. Only order within each
    // thread is checked, because the threads may interleave freely.
    std::thread first(poster, 0x1131);
    std::thread second(poster, 0x1132);
    first.join();
    second.join();
    waitFor(received, 2 * perThread);
    ASSERT_EQ(received.messages.size(), size_t(2 * perThread));
    // next[which] is the param1 expected next from thread which. With which = number - 0x1131, the
    // result is 0 or 1.
    uint32_t next[2] = {0, 0};
    for (const WindowMessage& m : received.messages) {
        const int which = m.number - 0x1131;
        ASSERT_TRUE(which == 0 || which == 1) << m.number;
        EXPECT_EQ(m.param1, next[which]) << "each thread's messages arrive in the order posted";
        EXPECT_EQ(m.buffer1, (std::vector<uint8_t>{uint8_t(m.param1), uint8_t(m.param1 >> 8)}));
        ++next[which];
    }
}

TEST(WindowMessages, PostToWindowWaitsUntilTheWindowExists) {
    Received received;
    std::atomic<bool> posted = false;
    QElapsedTimer timer;
    timer.start();
    std::thread poster([&] {
        WindowMessage message;
        message.number = 0x112D;
        message.buffer1 = {'T', 'i', 't', 'l', 'e'};
        message.param2 = 1;
        // Blocks for up to 5000 ms until a window named "late" is registered.
        posted = postToWindow("late", std::move(message), std::chrono::milliseconds(5000));
    });
    // After 150 ms the post is still pending. Registering the inbox then releases it, and the
    // elapsed time of at least 150 ms proves it waited.
    QTest::qWait(150);
    EXPECT_FALSE(posted) << "nothing to post to yet";
    WindowMessageInbox inbox([&](WindowMessage& m) { received.messages.push_back(std::move(m)); }, nullptr);
    registerWindow("late", &inbox);
    poster.join();
    EXPECT_TRUE(posted);
    EXPECT_GE(timer.elapsed(), 150);
    waitFor(received, 1);
    ASSERT_EQ(received.messages.size(), 1u);
    EXPECT_EQ(received.messages[0].number, 0x112D);
    EXPECT_EQ(received.messages[0].param2, 1u);
    EXPECT_EQ(received.messages[0].buffer1, (std::vector<uint8_t>{'T', 'i', 't', 'l', 'e'}));
}

TEST(WindowMessages, GivesUpOnlyWhenToldAndRefusesNumbersOutsideTheRange) {
    QElapsedTimer timer;
    timer.start();
    // With no such window, postToWindow gives up only after its 120 ms timeout, and well within a
    // second.
    EXPECT_FALSE(postToWindow("nobody", message(0x1000), std::chrono::milliseconds(120)));
    EXPECT_GE(timer.elapsed(), 120);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(postWindowMessage("nobody", message(0x1000)));

    Received received;
    {
        // The inbox lives only in this block, so the final post runs after it has been destroyed.
        WindowMessageInbox inbox([&](WindowMessage& m) { received.messages.push_back(std::move(m)); }, nullptr);
        registerWindow("bounded", &inbox);
        // Accepted numbers run from 0x1000 to 0xFFFF. Here 0x0FFF and 0x10000, one outside each
        // end, are refused, and so is 0x0029 through postToWindow, while 0xFFFF is delivered.
        EXPECT_FALSE(postWindowMessage("bounded", message(0x0FFF)));
        EXPECT_FALSE(postWindowMessage("bounded", message(0x10000)));
        EXPECT_FALSE(postToWindow("bounded", message(0x0029)));
        EXPECT_TRUE(postWindowMessage("bounded", message(0xFFFF)));
        waitFor(received, 1);
        ASSERT_EQ(received.messages.size(), 1u);
        EXPECT_EQ(received.messages[0].number, 0xFFFF);
    }
    // A destroyed window leaves the registry: posting fails instead of reaching freed memory.
    EXPECT_FALSE(postWindowMessage("bounded", message(0x1000)));
}

}  // namespace
}  // namespace qv
