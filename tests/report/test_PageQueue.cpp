// Pages handed to another sink on a thread of its own: the inner sink gets
// them in order and then the end; its failure reaches the caller, and a
// preparation that fails half-way never finishes the inner sink.

#include "report/PageQueue.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using rpt::OutlineItem;
using rpt::PageQueue;

// Records what it gets; fails at a given page, or at the end.
struct Recorder final : rpt::PageSink {
    std::vector<double> widths;
    std::thread::id thread;
    std::optional<std::string> title;
    std::vector<OutlineItem> outline;
    int failAt = -1;
    bool failAtEnd = false;

    void Page(rpt::Page&& page) override
    {
        thread = std::this_thread::get_id();
        if (static_cast<int>(widths.size()) == failAt)
            throw plat::Exception("disco lleno en la página " + std::to_string(failAt + 1));
        widths.push_back(page.width);
    }
    void Finish(std::vector<OutlineItem> items, std::string t) override
    {
        if (failAtEnd)
            throw plat::EInOutError("No se puede escribir el archivo x.pdf");
        outline = std::move(items);
        title = std::move(t);
    }
};

rpt::Page PageOf(int i)
{
    return rpt::Page{static_cast<double>(i), 279.4, {}};
}

TEST(PageQueue, InnerSinkGetsEveryPageInOrderOnItsOwnThreadThenTheEnd)
{
    Recorder inner;
    {
        PageQueue queue(inner, 2);  // a shallow queue makes the caller wait for room
        for (int i = 0; i < 500; ++i)
            queue.Page(PageOf(i));
        queue.Finish({OutlineItem{"Empleado 1", 0, 10, 0}}, "Reporte");
    }
    ASSERT_EQ(inner.widths.size(), 500u);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(inner.widths[static_cast<std::size_t>(i)], i);
    EXPECT_NE(inner.thread, std::this_thread::get_id());
    EXPECT_EQ(inner.title, "Reporte");
    ASSERT_EQ(inner.outline.size(), 1u);
    EXPECT_EQ(inner.outline[0].title, "Empleado 1");
}

TEST(PageQueue, FailureOfTheInnerSinkReachesTheCaller)
{
    struct Case {
        int failAt;
        bool failAtEnd;
        const char* message;
    };
    for (const Case c : {Case{0, false, "disco lleno en la página 1"}, Case{37, false, "disco lleno en la página 38"},
                         Case{-1, true, "No se puede escribir el archivo x.pdf"}}) {
        Recorder inner;
        inner.failAt = c.failAt;
        inner.failAtEnd = c.failAtEnd;
        PageQueue queue(inner, 4);
        try {
            for (int i = 0; i < 100; ++i)
                queue.Page(PageOf(i));
            queue.Finish({}, "Reporte");
            ADD_FAILURE() << "no failure reached the caller for " << c.message;
        } catch (const plat::Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_FALSE(inner.title.has_value());
    }
}

TEST(PageQueue, PreparationThatFailsNeverFinishesTheInnerSink)
{
    Recorder inner;
    try {
        PageQueue queue(inner);
        for (int i = 0; i < 50; ++i)
            queue.Page(PageOf(i));
        throw std::runtime_error("la plantilla falló");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(inner.title.has_value());
    EXPECT_LE(inner.widths.size(), 50u);
}

}  // namespace
