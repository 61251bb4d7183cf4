// The wrapper contract, checked on the native calls themselves: the calls the wrappers make
// to gdiplus.dll are counted and recorded through the program's import table.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gdip/Canvas.h"
#include "gdip/Gdip.h"
#include "gdip/ImportHook.h"
#include "gdip/TestPictures.h"

namespace jc::test {
namespace {

// ---------------------------------------------------------------- counting native deletes

template <int Id>
struct CountingDelete {
    // A template's statics exist once per Id, which gives each counted native function its own
    // counter. Nothing sets it back to zero, so the tests compare readings taken before and after
    // a step.
    static inline int calls = 0;
    // Where Call forwards to. Install fills it just after the hook goes in, so no counted delete
    // may happen between those two steps.
    static inline void* original = nullptr;
    // One signature serves for all the counted functions, since each takes a single pointer and
    // returns a status. The call is passed on, so the object really is deleted and the wrapper
    // sees the genuine status.
    static int WINAPI Call(void* object) {
        ++calls;
        return reinterpret_cast<int(WINAPI*)(void*)>(original)(object);
    }
};

// Hooks the native delete functions and looks their counters up by name. The counters are static
// and outlive an instance; a new one does not start from zero. Callers therefore note Calls first
// and check the difference.
class NativeDeletes {
  public:
    NativeDeletes() {
        // Every line here needs its own Id. Two functions sharing one would share a counter and,
        // worse, the forwarding address, so one kind of object would be handed to the other kind's
        // delete function.
        Install<0>("GdipDeleteGraphics");
        Install<1>("GdipDisposeImage");
        Install<2>("GdipDeleteBrush");
        Install<3>("GdipDeletePath");
        Install<4>("GdipDeletePen");
        Install<5>("GdipDeleteFont");
        Install<6>("GdipDeleteStringFormat");
        Install<7>("GdipDeleteMatrix");
        Install<8>("GdipDeleteRegion");
        Install<9>("GdipDeleteFontFamily");
    }
    // at() throws for a name that was not installed, so a misspelt name fails the test instead of
    // reading as zero deletes.
    int Calls(const std::string& native) const { return *counters_.at(native); }
    // To be checked before any count is relied on: a function that is not hooked stays at zero,
    // and a check for "no native delete" would then pass without proving anything.
    bool AllInstalled() const {
        for (const auto& h : hooks_)
            if (!h->Installed()) return false;
        return true;
    }

  private:
    template <int Id>
    void Install(const char* native) {
        // Call is instantiated per Id because a plain function pointer carries no context; the Id
        // is what tells it which counter and which original to use.
        hooks_.push_back(
            std::make_unique<ImportHook>(native, reinterpret_cast<void*>(&CountingDelete<Id>::Call)));
        CountingDelete<Id>::original = hooks_.back()->Original();
        // The address is stored, not the value, so Calls reads the current count.
        counters_[native] = &CountingDelete<Id>::calls;
    }
    std::vector<std::unique_ptr<ImportHook>> hooks_;
    std::map<std::string, int*> counters_;
};

// One shared 8 x 8 bitmap for the graphics and texture rows. It is filled on first use and stays
// alive between rows, so its own disposal does not fall between two readings of the
// GdipDisposeImage counter.
GdipBitmap& DrawingTarget() {
    static GdipBitmap target;
    if (target.IsEmpty()) target.CreateBlank(8, 8);
    return target;
}

Bytes SmallPng() { return MakePng(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF}); }

// One row of the table the delete test walks. make(false) gives a constructed wrapper that holds
// no native object; make(true) also creates one. The native name must be the function that erase
// ends up in, or the differences come out as zero.
struct WrapperKind {
    const char* name;
    const char* native;  // the flat delete function
    std::function<std::unique_ptr<GdipObject>(bool create)> make;
    std::function<bool(GdipObject&)> erase;  // the class's delete operation
};

// An unchecked downcast: a row's erase may only name the class its make builds, or a base of it.
// The four brush rows use GdipBrush, where DeleteBrush is reachable for all of them.
template <class W>
W& As(GdipObject& o) {
    return static_cast<W&>(o);
}

// Several rows share a native function: image and bitmap use GdipDisposeImage, the four brushes
// GdipDeleteBrush. That does no harm, as counts are compared within a row. Font families are left
// out because destroying their wrapper deletes nothing, which would break the second step of the
// test; they have a test of their own.
std::vector<WrapperKind> WrapperKinds() {
    return {
        {"graphics", "GdipDeleteGraphics",
         [](bool create) {
             auto w = std::make_unique<GdipGraphics>();
             // The result is not looked at here or in the other rows. A failed creation shows up
             // in the test, as an empty wrapper or a missing delete.
             if (create) w->CreateFromImage(DrawingTarget());
             return w;
         },
         [](GdipObject& o) { return As<GdipGraphics>(o).DeleteGraphics(); }},
        {"image", "GdipDisposeImage",
         [](bool create) {
             auto w = std::make_unique<GdipImage>();
             if (create) w->LoadFromBytes(SmallPng());
             return w;
         },
         [](GdipObject& o) { return As<GdipImage>(o).DisposeImage(); }},
        {"bitmap", "GdipDisposeImage",
         [](bool create) {
             auto w = std::make_unique<GdipBitmap>();
             if (create) w->CreateBlank(4, 4);
             return w;
         },
         [](GdipObject& o) { return As<GdipBitmap>(o).DisposeImage(); }},
        {"solid brush", "GdipDeleteBrush",
         [](bool create) {
             auto w = std::make_unique<GdipSolidBrush>();
             if (create) w->CreateSolidFill(0xFF102030);
             return w;
         },
         [](GdipObject& o) { return As<GdipBrush>(o).DeleteBrush(); }},
        {"linear gradient brush", "GdipDeleteBrush",
         [](bool create) {
             auto w = std::make_unique<GdipLinearGradientBrush>();
             if (create) w->CreateLineBrush({0, 0}, {10, 0}, 0xFF000000, 0xFFFFFFFF);
             return w;
         },
         [](GdipObject& o) { return As<GdipBrush>(o).DeleteBrush(); }},
        {"path gradient brush", "GdipDeleteBrush",
         [](bool create) {
             auto w = std::make_unique<GdipPathGradientBrush>();
             if (create) w->CreatePathGradient({{0, 0}, {10, 0}, {5, 10}});
             return w;
         },
         [](GdipObject& o) { return As<GdipBrush>(o).DeleteBrush(); }},
        {"texture brush", "GdipDeleteBrush",
         [](bool create) {
             auto w = std::make_unique<GdipTextureBrush>();
             if (create) w->CreateTexture(DrawingTarget());
             return w;
         },
         [](GdipObject& o) { return As<GdipBrush>(o).DeleteBrush(); }},
        {"path", "GdipDeletePath",
         [](bool create) {
             auto w = std::make_unique<GdipGraphicsPath>();
             if (create) w->CreatePath();
             return w;
         },
         [](GdipObject& o) { return As<GdipGraphicsPath>(o).DeletePath(); }},
        {"pen", "GdipDeletePen",
         [](bool create) {
             auto w = std::make_unique<GdipPen>();
             if (create) w->CreatePen1(0xFF000000, 1);
             return w;
         },
         [](GdipObject& o) { return As<GdipPen>(o).DeletePen(); }},
        {"font", "GdipDeleteFont",
         [](bool create) {
             auto w = std::make_unique<GdipFont>();
             // CreateFontByName also deletes a temporary family, but that goes to
             // GdipDeleteFontFamily and does not disturb this row's counter.
             if (create) w->CreateFontByName("宋体", 12, 0, gdip::kUnitPixel);
             return w;
         },
         [](GdipObject& o) { return As<GdipFont>(o).DeleteFont(); }},
        {"string format", "GdipDeleteStringFormat",
         [](bool create) {
             auto w = std::make_unique<GdipStringFormat>();
             if (create) w->CreateStringFormat();
             return w;
         },
         [](GdipObject& o) { return As<GdipStringFormat>(o).DeleteStringFormat(); }},
        {"matrix", "GdipDeleteMatrix",
         [](bool create) {
             auto w = std::make_unique<GdipMatrix>();
             if (create) w->CreateMatrix();
             return w;
         },
         [](GdipObject& o) { return As<GdipMatrix>(o).DeleteMatrix(); }},
        {"region", "GdipDeleteRegion",
         [](bool create) {
             auto w = std::make_unique<GdipRegion>();
             if (create) w->CreateRegionRect({0, 0, 5, 5});
             return w;
         },
         [](GdipObject& o) { return As<GdipRegion>(o).DeleteRegion(); }},
    };
}

// Takes each kind through three lives: erased by hand, destroyed while full, and destroyed while
// empty. Since w is a pointer to GdipObject, each reset deletes through the base class, which
// needs a virtual destructor there.
TEST(GdipContract, EveryWrapperDeletesItsNativeObjectExactlyOnce) {
    NativeDeletes deletes;
    ASSERT_TRUE(deletes.AllInstalled());
    for (const WrapperKind& kind : WrapperKinds()) {
        SCOPED_TRACE(kind.name);

        // Deleted explicitly, deleted again, then destroyed: one native delete.
        auto w = kind.make(true);
        // Stops here if creation failed, as the steps below would otherwise be run on an empty
        // wrapper.
        ASSERT_FALSE(w->IsEmpty());
        // Read after make, so that native deletes made while creating the object are not counted.
        int before = deletes.Calls(kind.native);
        EXPECT_TRUE(kind.erase(*w));
        EXPECT_TRUE(w->IsEmpty());
        // The first erase must have cleared the handle. If it had not, this call and the reset
        // below would each pass a dead object to GDI+, and the difference would be more than 1.
        EXPECT_FALSE(kind.erase(*w));
        w.reset();
        EXPECT_EQ(deletes.Calls(kind.native) - before, 1);

        // Destroyed while holding its object: one native delete.
        w = kind.make(true);
        // Read afresh, because the counter still includes the delete of the previous step.
        before = deletes.Calls(kind.native);
        w.reset();
        EXPECT_EQ(deletes.Calls(kind.native) - before, 1);

        // An empty wrapper makes no native call, neither deleted nor destroyed.
        w = kind.make(false);
        before = deletes.Calls(kind.native);
        // False means there was nothing to delete, the same answer as for a second erase.
        EXPECT_FALSE(kind.erase(*w));
        w.reset();
        EXPECT_EQ(deletes.Calls(kind.native) - before, 0);
    }
}

// Follows two pens. The one of width 2 moves from first to second to third; the one of width 3
// starts in third and is deleted when the other arrives. That gives one delete inside the block
// and a second at its end.
TEST(GdipContract, MovingAWrapperMovesOwnershipWithoutASecondDelete) {
    NativeDeletes deletes;
    const int before = deletes.Calls("GdipDeletePen");
    {
        GdipPen first;
        ASSERT_TRUE(first.CreatePen1(0xFF000000, 2));
        // Noted before the move, since first gives its handle up and can no longer be asked.
        const GdipHandle native = first.GetHandle();
        GdipPen second(std::move(first));
        // The source must be left empty, or both destructors would delete the same pen.
        EXPECT_TRUE(first.IsEmpty());
        EXPECT_EQ(second.GetHandle(), native);
        // The handle seen through the pen's own accessor has to move along with the base's, as
        // drawing calls may use either.
        EXPECT_EQ(second.PenHandle(), native);
        GdipPen third;
        ASSERT_TRUE(third.CreatePen1(0xFF000000, 3));
        third = std::move(second);  // third's own pen is deleted here
        EXPECT_EQ(third.GetHandle(), native);
        EXPECT_EQ(deletes.Calls("GdipDeletePen") - before, 1);
    }
    // At the end of the block third deletes the pen of width 2, while second and first are empty
    // and add nothing: 2 in total. A count of 3 would mean that a moved-from wrapper still owned
    // it.
    EXPECT_EQ(deletes.Calls("GdipDeletePen") - before, 2);
}

TEST(GdipContract, FontFamiliesAreDeletedOnlyExplicitly) {
    NativeDeletes deletes;
    GdipFont font;
    ASSERT_TRUE(font.CreateFontByName("宋体", 12));  // a missing name is resolved on first use
    // Read after the first creation, because resolving a missing font name may delete further
    // families; the second creation shows the steady count.
    const int before = deletes.Calls("GdipDeleteFontFamily");
    ASSERT_TRUE(font.CreateFontByName("宋体", 12));
    const int afterCreate = deletes.Calls("GdipDeleteFontFamily");
    EXPECT_EQ(afterCreate - before, 1) << "the temporary family of CreateFontByName is deleted";

    // Keeps the native family reachable after the wrapper in the block below is gone. From there
    // until DeleteFontFamily this variable is the test's one hold on it.
    GdipHandle native = nullptr;
    {
        GdipFontFamily family;
        ASSERT_TRUE(font.GetFamily(family));
        native = family.GetHandle();
    }
    EXPECT_EQ(deletes.Calls("GdipDeleteFontFamily"), afterCreate) << "destroying the wrapper deletes nothing";

    GdipFontFamily family;
    // A second wrapper takes the saved handle over. SetHandle adds no reference, so the family
    // must still be deleted exactly once.
    family.SetHandle(native);
    // Asking for the name makes GDI+ use the object, which a mere comparison of handles would not
    // do.
    EXPECT_FALSE(family.GetFamilyName().empty()) << "the family is still alive";
    EXPECT_TRUE(family.DeleteFontFamily());
    EXPECT_TRUE(family.IsEmpty());
    EXPECT_FALSE(family.DeleteFontFamily());
    EXPECT_EQ(deletes.Calls("GdipDeleteFontFamily") - afterCreate, 1);
}

// ---------------------------------------------------------------- handle propagation

TEST(GdipContract, SetHandleMakesEveryLevelsCopyEqual) {
    // One row per class. copies casts to the class that make built and reads the handle through
    // the accessor of each inheritance level, for a solid brush GetHandle, BrushHandle and
    // SolidBrushHandle. A new wrapper class with its own accessor needs a row here.
    struct Levels {
        const char* name;
        std::function<std::unique_ptr<GdipObject>()> make;
        std::function<std::vector<GdipHandle>(GdipObject&)> copies;
    };
    const std::vector<Levels> cases = {
        {"solid brush", [] { return std::make_unique<GdipSolidBrush>(); },
         [](GdipObject& o) {
             auto& b = static_cast<GdipSolidBrush&>(o);
             return std::vector<GdipHandle>{b.GetHandle(), b.BrushHandle(), b.SolidBrushHandle()};
         }},
        {"linear gradient brush", [] { return std::make_unique<GdipLinearGradientBrush>(); },
         [](GdipObject& o) {
             auto& b = static_cast<GdipLinearGradientBrush&>(o);
             return std::vector<GdipHandle>{b.GetHandle(), b.BrushHandle(), b.LineBrushHandle()};
         }},
        {"path gradient brush", [] { return std::make_unique<GdipPathGradientBrush>(); },
         [](GdipObject& o) {
             auto& b = static_cast<GdipPathGradientBrush&>(o);
             return std::vector<GdipHandle>{b.GetHandle(), b.BrushHandle(), b.PathGradientHandle()};
         }},
        {"texture brush", [] { return std::make_unique<GdipTextureBrush>(); },
         [](GdipObject& o) {
             auto& b = static_cast<GdipTextureBrush&>(o);
             return std::vector<GdipHandle>{b.GetHandle(), b.BrushHandle(), b.TextureHandle()};
         }},
        {"bitmap", [] { return std::make_unique<GdipBitmap>(); },
         [](GdipObject& o) {
             auto& b = static_cast<GdipBitmap&>(o);
             return std::vector<GdipHandle>{b.GetHandle(), b.ImageHandle(), b.BitmapHandle()};
         }},
        {"image", [] { return std::make_unique<GdipImage>(); },
         [](GdipObject& o) {
             auto& i = static_cast<GdipImage&>(o);
             return std::vector<GdipHandle>{i.GetHandle(), i.ImageHandle()};
         }},
        {"graphics", [] { return std::make_unique<GdipGraphics>(); },
         [](GdipObject& o) {
             auto& g = static_cast<GdipGraphics&>(o);
             return std::vector<GdipHandle>{g.GetHandle(), g.GraphicsHandle()};
         }},
        {"pen", [] { return std::make_unique<GdipPen>(); },
         [](GdipObject& o) {
             auto& p = static_cast<GdipPen&>(o);
             return std::vector<GdipHandle>{p.GetHandle(), p.PenHandle()};
         }},
        {"font family", [] { return std::make_unique<GdipFontFamily>(); },
         [](GdipObject& o) {
             auto& f = static_cast<GdipFontFamily&>(o);
             return std::vector<GdipHandle>{f.GetHandle(), f.FamilyHandle()};
         }},
        {"region", [] { return std::make_unique<GdipRegion>(); },
         [](GdipObject& o) {
             auto& r = static_cast<GdipRegion&>(o);
             return std::vector<GdipHandle>{r.GetHandle(), r.RegionHandle()};
         }},
    };
    // A value that no native object has: SetHandle itself makes no native call.
    const GdipHandle h = reinterpret_cast<GdipHandle>(static_cast<uintptr_t>(0x5A5A50));
    for (const Levels& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = c.make();
        w->SetHandle(h);
        // EXPECT and not ASSERT: leaving the test here would skip the clearing below, with the
        // made-up value still in the wrapper.
        for (GdipHandle copy : c.copies(*w)) EXPECT_EQ(copy, h);
        // Checks that clearing reaches each level too, and it must come before w is destroyed: a
        // destructor deletes the handle it holds, and this value would be passed to GDI+ as if it
        // were an object.
        w->SetHandle(nullptr);
        for (GdipHandle copy : c.copies(*w)) EXPECT_EQ(copy, nullptr);
    }
}

// The target's own level must receive the new handle, not just the base; a clone that wrote only
// the base handle would leave SolidBrushHandle null.
TEST(GdipContract, ACloneReachesTheTargetThroughSetHandle) {
    GdipSolidBrush brush;
    ASSERT_TRUE(brush.CreateSolidFill(0xFF336699));
    GdipSolidBrush copy;
    ASSERT_TRUE(brush.CloneBrush(copy));
    EXPECT_NE(copy.GetHandle(), nullptr);
    // Two distinct native objects are needed because each of the two wrappers deletes its own at
    // the end of the test.
    EXPECT_NE(copy.GetHandle(), brush.GetHandle());
    EXPECT_EQ(copy.SolidBrushHandle(), copy.GetHandle());
    // Read from the copy, so the clone is shown to be a working brush with the source's colour.
    EXPECT_EQ(copy.GetSolidFillColor(), 0xFF336699u);
}

// ---------------------------------------------------------------- failed creates

TEST(GdipContract, AFailedCreateLeavesTheWrapperEmpty) {
    // create returns the result of the refused call and hands the wrapper out as well, so that the
    // test can look at its state and then destroy it under the counters.
    struct Failing {
        const char* name;
        std::function<bool(std::unique_ptr<GdipObject>&)> create;  // a create that GDI+ refuses
    };
    const std::vector<Failing> cases = {
        {"bitmap of no pixels",
         [](std::unique_ptr<GdipObject>& out) {
             auto b = std::make_unique<GdipBitmap>();
             const bool ok = b->CreateBlank(0, 0);
             out = std::move(b);
             return ok;
         }},
        {"image from bytes that are no picture",
         [](std::unique_ptr<GdipObject>& out) {
             auto i = std::make_unique<GdipImage>();
             const Bytes junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
             const bool ok = i->LoadFromBytes(junk);
             out = std::move(i);
             return ok;
         }},
        {"bitmap from empty bytes",
         [](std::unique_ptr<GdipObject>& out) {
             auto b = std::make_unique<GdipBitmap>();
             const bool ok = b->LoadFromBytes(GdipBytes());
             out = std::move(b);
             return ok;
         }},
        {"bitmap from a truncated PNG that held a bitmap before",
         [](std::unique_ptr<GdipObject>& out) {
             auto b = std::make_unique<GdipBitmap>();
             // Gives the wrapper something to lose: after the failed load it must be empty, not
             // still hold the 3 x 3 bitmap. EXPECT is used because ASSERT returns without a value,
             // which a lambda returning bool cannot do.
             EXPECT_TRUE(b->CreateBlank(3, 3));
             Bytes png = SmallPng();
             // A PNG opens with an 8-byte signature and a 25-byte header chunk, 33 bytes together.
             // Cutting at 20 ends inside that header, so not even the size of the picture is
             // complete.
             png.resize(20);
             const bool ok = b->LoadFromBytes(png);
             out = std::move(b);
             return ok;
         }},
        {"graphics on an empty image",
         [](std::unique_ptr<GdipObject>& out) {
             auto g = std::make_unique<GdipGraphics>();
             // A wrapper without a native object stands in for the bad argument; the same is done
             // below with a brush, a family, an image and a path.
             GdipImage none;
             const bool ok = g->CreateFromImage(none);
             out = std::move(g);
             return ok;
         }},
        {"pen with an empty brush",
         [](std::unique_ptr<GdipObject>& out) {
             auto p = std::make_unique<GdipPen>();
             GdipSolidBrush none;
             const bool ok = p->CreatePen2(none, 1);
             out = std::move(p);
             return ok;
         }},
        {"font of an empty family",
         [](std::unique_ptr<GdipObject>& out) {
             auto f = std::make_unique<GdipFont>();
             GdipFontFamily none;
             const bool ok = f->CreateFont(none, 12);
             out = std::move(f);
             return ok;
         }},
        {"family of a name that is not installed",
         [](std::unique_ptr<GdipObject>& out) {
             auto f = std::make_unique<GdipFontFamily>();
             const bool ok = f->CreateFontFamilyFromName("NoSuchFamilyAnywhere");
             out = std::move(f);
             return ok;
         }},
        {"texture of an empty image",
         [](std::unique_ptr<GdipObject>& out) {
             auto t = std::make_unique<GdipTextureBrush>();
             GdipImage none;
             const bool ok = t->CreateTexture(none);
             out = std::move(t);
             return ok;
         }},
        {"region of an empty path",
         [](std::unique_ptr<GdipObject>& out) {
             auto r = std::make_unique<GdipRegion>();
             GdipGraphicsPath none;
             const bool ok = r->CreateRegionPath(none);
             out = std::move(r);
             return ok;
         }},
    };
    NativeDeletes deletes;
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GdipObject> w;
        // Zero is the status for success. Setting it first means that a non-zero value afterwards
        // was left by this create and not by an earlier case.
        GdipLastStatus = 0;
        EXPECT_FALSE(c.create(w));
        EXPECT_NE(GdipLastStatus, 0);
        EXPECT_TRUE(w->IsEmpty());
        // Sums the change over seven functions: counts are subtracted before the destruction and
        // added after it. With 5 and 2 beforehand the sum is -7, and unchanged counts bring it
        // back to 0; one extra delete would leave 1. As the first reading follows create, the 3 x
        // 3 bitmap given up in the truncated PNG case is not counted.
        int total = 0;
        for (const char* native :
             {"GdipDeleteGraphics", "GdipDisposeImage", "GdipDeleteBrush", "GdipDeletePen", "GdipDeleteFont",
              "GdipDeleteFontFamily", "GdipDeleteRegion"})
            total -= deletes.Calls(native);
        w.reset();
        for (const char* native :
             {"GdipDeleteGraphics", "GdipDisposeImage", "GdipDeleteBrush", "GdipDeletePen", "GdipDeleteFont",
              "GdipDeleteFontFamily", "GdipDeleteRegion"})
            total += deletes.Calls(native);
        EXPECT_EQ(total, 0) << "destroying the empty wrapper made a native delete";
    }
}

// Covers both ways a failure is told: operations return false, while getters return zero. A zero
// alone could be a real value, so the caller has to look at GdipLastStatus to tell the two apart.
TEST(GdipContract, AMethodOnAnEmptyWrapperFailsWithInvalidParameter) {
    GdipGraphics graphics;
    GdipSolidBrush brush;
    EXPECT_FALSE(graphics.FillRectangle(brush, 0, 0, 1, 1));
    EXPECT_EQ(GdipLastStatus, gdip::kInvalidParameter);
    GdipBitmap bitmap;
    EXPECT_EQ(bitmap.GetImageWidth(), 0u);
    EXPECT_EQ(GdipLastStatus, gdip::kInvalidParameter);
    // Zero also reads as fully transparent black, so the pixel value alone does not show that the
    // bitmap was empty.
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0u);
    GdipFont font;
    EXPECT_EQ(font.GetFontSize(), 0.0f);
    EXPECT_EQ(GdipLastStatus, gdip::kInvalidParameter);
}

// ---------------------------------------------------------------- shutdown

struct ShutdownRecorder {
    // The tokens in the order of the calls. Being static, the list has to be cleared before a test
    // counts on its size.
    static inline std::vector<ULONG_PTR> tokens;
    // Recorded, not passed on: the tests that follow still need this program's GDI+ session.
    static void WINAPI Call(ULONG_PTR token) { tokens.push_back(token); }
};

TEST(GdipContract, ShuttingDownTwiceCallsGdiplusShutdownOnce) {
    ImportHook hook("GdiplusShutdown", reinterpret_cast<void*>(&ShutdownRecorder::Call));
    // Must hold before the first GdipShutdown below: without the hook the real GDI+ session would
    // end, and the tests after this one would have nothing to draw with.
    ASSERT_TRUE(hook.Installed());
    ShutdownRecorder::tokens.clear();
    // Kept because GdipShutdown sets GdipSessionToken to zero, and the value is needed for the
    // comparison and for restoring it at the end.
    const uintptr_t session = GdipSessionToken;
    ASSERT_NE(session, 0u);

    uintptr_t token = session;
    GdipShutdown(&token);
    EXPECT_EQ(GdipSessionToken, 0u);
    // The session is already marked as ended, so handing in a token again must not lead to a
    // second native call.
    GdipShutdown(&token);
    GdipShutdown();  // no token given, and the session token is cleared
    ASSERT_EQ(ShutdownRecorder::tokens.size(), 1u);
    EXPECT_EQ(ShutdownRecorder::tokens[0], session);

    // A new session (Wine hands out the same token value again) may be shut down once more.
    const uintptr_t again = GdipStartup();
    // The new token is stored in GdipSessionToken as well, which is what lets the call without an
    // argument find it.
    EXPECT_EQ(GdipSessionToken, again);
    GdipShutdown();
    // again is const and still holds its value after the session was ended by the line above. This
    // call must add nothing, so the list stands at 2: one entry for each session.
    GdipShutdown(&again);
    EXPECT_EQ(ShutdownRecorder::tokens.size(), 2u);

    GdipSessionToken = session;  // the program's session goes on (nothing was shut down)
}

// ---------------------------------------------------------------- arrays and texts

struct ArrayRecorder {
    // Starts at an address that is neither null nor a real array, and count starts at -1. A null
    // and a zero found later must therefore have been written by a recorded call.
    static inline const void* buffer = reinterpret_cast<const void*>(1);
    static inline int count = -1;
    static inline void* drawLinesI = nullptr;
    static inline void* transformPoints = nullptr;
    // Notes the arguments, then calls the real function, so the wrapper returns what GDI+ itself
    // decided.
    static int WINAPI DrawLinesI(void* g, void* pen, const void* points, int n) {
        buffer = points;
        count = n;
        return reinterpret_cast<int(WINAPI*)(void*, void*, const void*, int)>(drawLinesI)(g, pen, points, n);
    }
    static int WINAPI TransformMatrixPoints(void* m, void* points, int n) {
        buffer = points;
        count = n;
        return reinterpret_cast<int(WINAPI*)(void*, void*, int)>(transformPoints)(m, points, n);
    }
};

TEST(GdipContract, AnEmptyPointArrayPassesANullBufferAndACountOfZero) {
    ImportHook lines("GdipDrawLinesI", reinterpret_cast<void*>(&ArrayRecorder::DrawLinesI));
    ImportHook transform("GdipTransformMatrixPoints",
                         reinterpret_cast<void*>(&ArrayRecorder::TransformMatrixPoints));
    // Checked before the originals are stored, since the recorders jump through those pointers on
    // their first call.
    ASSERT_TRUE(lines.Installed() && transform.Installed());
    ArrayRecorder::drawLinesI = lines.Original();
    ArrayRecorder::transformPoints = transform.Original();

    Canvas canvas(10, 10, 0xFFFFFFFF);
    GdipPen pen;
    ASSERT_TRUE(pen.CreatePen1(0xFF000000, 1));
    // GDI+ refuses to draw lines through no points, and the wrapper passes that on as false. What
    // matters is the buffer: an empty vector's data() need not be null, so the wrapper has to
    // choose null itself.
    EXPECT_FALSE(canvas.graphics.DrawLinesI(pen, {}));
    EXPECT_EQ(ArrayRecorder::buffer, nullptr);
    EXPECT_EQ(ArrayRecorder::count, 0);

    const std::vector<GdipPoint> two = {{1, 1}, {8, 8}};
    EXPECT_TRUE(canvas.graphics.DrawLinesI(pen, two));
    // Equal addresses show that the caller's own array goes to GDI+, without a copy in between.
    EXPECT_EQ(ArrayRecorder::buffer, two.data());
    EXPECT_EQ(ArrayRecorder::count, 2);

    GdipMatrix matrix;
    // The identity with an offset of 5 across and 7 down, so the results further down are easy to
    // work out.
    ASSERT_TRUE(matrix.CreateMatrix2(1, 0, 0, 1, 5, 7));
    std::vector<GdipPointF> none;
    // The previous call left the address of two here. The count needs no such reset: it stands at
    // 2, so a 0 below is new.
    ArrayRecorder::buffer = reinterpret_cast<const void*>(1);
    // The result is left unchecked on purpose of the test's subject: what counts here is what was
    // passed, not how GDI+ answers for no points.
    matrix.TransformMatrixPoints(none);
    EXPECT_EQ(ArrayRecorder::buffer, nullptr);
    EXPECT_EQ(ArrayRecorder::count, 0);

    // A transforming call returns its results in the caller's records.
    std::vector<GdipPointF> points = {{1, 2}, {3, 4}};
    EXPECT_TRUE(matrix.TransformMatrixPoints(points));
    EXPECT_EQ(ArrayRecorder::count, 2);
    // Adding the offset turns (1, 2) into (6, 9) and (3, 4) into (8, 11).
    EXPECT_FLOAT_EQ(points[0].x, 6);
    EXPECT_FLOAT_EQ(points[0].y, 9);
    EXPECT_FLOAT_EQ(points[1].x, 8);
    EXPECT_FLOAT_EQ(points[1].y, 11);
}

struct StringRecorder {
    static inline int length = -1;
    static inline std::wstring text;
    static inline void* original = nullptr;
    static int WINAPI DrawString(void* g, const wchar_t* s, int n, void* font, const void* rect, void* format,
                                 void* brush) {
        length = n;
        // Copies by the length passed, not up to a terminator. GDI+ also accepts -1 for terminated
        // text; that would leave text empty here and fail the comparison, so the wrapper has to
        // pass the true length.
        text.assign(s, n > 0 ? static_cast<size_t>(n) : 0);
        return reinterpret_cast<int(WINAPI*)(void*, const wchar_t*, int, void*, const void*, void*, void*)>(
            original)(g, s, n, font, rect, format, brush);
    }
};

// Narrow texts are held as GBK and converted on the way to GDI+. The expected side is written with
// escapes, so it does not depend on how this source is encoded.
TEST(GdipContract, TextsReachGdiplusAsUtf16WithTheirUtf16Length) {
    ImportHook hook("GdipDrawString", reinterpret_cast<void*>(&StringRecorder::DrawString));
    ASSERT_TRUE(hook.Installed());
    StringRecorder::original = hook.Original();

    Canvas canvas(80, 30, 0xFFFFFFFF);
    GdipFont font;
    ASSERT_TRUE(font.CreateFontByName("宋体", 12, 0, gdip::kUnitPixel));
    GdipSolidBrush brush;
    ASSERT_TRUE(brush.CreateSolidFill(0xFF000000));
    struct Case {
        std::string gbk;
        std::wstring utf16;
    };
    const std::vector<Case> cases = {
        {"信息：", L"\u4FE1\u606F\uFF1A"},  // 6 GBK bytes, 3 UTF-16 units
        {"ab中文", L"ab\u4E2D\u6587"},      // 6 bytes, 4 units
        {"abc", L"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gbk);
        EXPECT_TRUE(canvas.graphics.DrawString(c.gbk, font, brush, {0, 0, 80, 30}));
        // The mixed and Chinese cases are the telling ones: passing the byte length would give 6
        // where 3 or 4 is expected. For "abc" both lengths are 3, which checks that plain ASCII
        // comes through unchanged.
        EXPECT_EQ(StringRecorder::length, static_cast<int>(c.utf16.size()));
        EXPECT_EQ(StringRecorder::text, c.utf16);
    }
}

}  // namespace
}  // namespace jc::test
