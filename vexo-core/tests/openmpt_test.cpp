/*
 * Exercises the runtime loading of libopenmpt and the module calls built on it, first against stub
 * libraries, then against the real one. The stub tests open bytes that start with STUB_MAGIC and
 * read the StubModule behind the handle to see which arguments arrived. Ownership is followed
 * through the use count of the library reference and through a log of events that the stub writes.
 * The real library has to stay silent on bad bytes, play a generated module to its end and play
 * again after a seek.
 */
#include "vexo/openmpt.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gendata/module.hpp"
#include "gendata/music_library.hpp"
#include "stubs/openmpt_stub.h"

namespace {

using vexo::MusicError;

// Bytes that the stubs open as a module. With a log, the raw bytes of a StubOpenArgs follow the
// magic, and they carry a live pointer to events, so the vector must outlive the modules made from
// them and the library too, whose unloading is logged as well.
std::vector<uint8_t> stub_module_bytes(std::vector<std::string>* events = nullptr) {
    std::vector<uint8_t> bytes(STUB_MAGIC, STUB_MAGIC + STUB_MAGIC_LEN);
    if (events) {
        // The lambda captures nothing, so it can convert to a plain function pointer; the vector
        // reaches it through user.
        StubOpenArgs args{[](const char* e, void* user) {
                              static_cast<std::vector<std::string>*>(user)->push_back(e);
                          },
                          events};
        const auto* p = reinterpret_cast<const uint8_t*>(&args);
        bytes.insert(bytes.end(), p, p + sizeof args);
    }
    return bytes;
}

// Only for modules of a stub library, since the cast takes the module pointer for the stub's own
// struct. The handle must still own its module: module() is null after a move.
StubModule& stub_state(const vexo::ModuleHandle& h) {
    return *reinterpret_cast<StubModule*>(h.module());
}

TEST(OpenMptLoad, TakesTheFirstNameThatOpensAndResolvesEveryEntryPoint) {
    // The first name fails to open and the search goes on. The third lacks an entry point, which
    // would be an error if it were reached, so success means that the search stopped at the
    // second.
    std::vector<std::string> names = {"/nonexistent/libopenmpt.so.0", OPENMPT_STUB_COMPLETE,
                                      OPENMPT_STUB_MISSING};
    auto lib = vexo::load_openmpt_from(names);
    ASSERT_TRUE(lib.ok()) << vexo::music_error_text(lib.error());
    const vexo::OpenMptLibrary& t = **lib;
    EXPECT_NE(t.library_handle, nullptr);
    EXPECT_NE(t.create_from_memory2, nullptr);
    EXPECT_NE(t.destroy, nullptr);
    EXPECT_NE(t.read_interleaved_stereo, nullptr);
    EXPECT_NE(t.set_repeat_count, nullptr);
    EXPECT_NE(t.set_position_order_row, nullptr);
    EXPECT_NE(t.get_num_orders, nullptr);
    EXPECT_NE(t.get_duration_seconds, nullptr);
    EXPECT_NE(t.get_current_order, nullptr);
}

TEST(OpenMptLoad, ALibraryLackingAnEntryPointEndsTheSearch) {
    // A complete library later in the list is not tried.
    std::vector<std::string> names = {OPENMPT_STUB_MISSING, OPENMPT_STUB_COMPLETE};
    auto lib = vexo::load_openmpt_from(names);
    ASSERT_FALSE(lib.ok());
    EXPECT_EQ(lib.error().kind, MusicError::Kind::Library);
    EXPECT_NE(lib.error().text.find("openmpt_module_get_duration_seconds"), std::string::npos)
        << lib.error().text;
}

TEST(OpenMptLoad, WithNothingToOpenTheLastFailureIsReported) {
    std::vector<std::string> names = {"/nonexistent/first/libone.so", "/nonexistent/last/libtwo.dylib"};
    auto lib = vexo::load_openmpt_from(names);
    ASSERT_FALSE(lib.ok());
    EXPECT_EQ(lib.error().kind, MusicError::Kind::Library);
    // Each failure replaces the one before it: the text names the last path and nothing of the
    // first.
    EXPECT_NE(lib.error().text.find("libtwo.dylib"), std::string::npos) << lib.error().text;
    EXPECT_EQ(lib.error().text.find("libone.so"), std::string::npos) << lib.error().text;
}

TEST(OpenMptLoad, ResolvingAnUnknownSymbolGivesTheLoaderText) {
    std::vector<std::string> names = {OPENMPT_STUB_COMPLETE};
    auto lib = vexo::load_openmpt_from(names);
    ASSERT_TRUE(lib.ok());
    auto sym = vexo::resolve_openmpt_symbol((*lib)->library_handle, "openmpt_no_such_thing");
    ASSERT_FALSE(sym.ok());
    EXPECT_NE(sym.error().find("openmpt_no_such_thing"), std::string::npos) << sym.error();
    // The same handle still resolves a real name, so the failure above comes from the symbol and
    // not from the handle.
    EXPECT_TRUE(vexo::resolve_openmpt_symbol((*lib)->library_handle, "openmpt_module_destroy").ok());
}

TEST(OpenMptErrors, DisplayAndDebugForms) {
    MusicError lib{MusicError::Kind::Library, "x.so: \"bad\" \\ path"};
    MusicError bad{MusicError::Kind::BadModule, {}};
    EXPECT_EQ(vexo::music_error_text(lib), "libopenmpt not available: x.so: \"bad\" \\ path");
    // Unlike the display form, the debug form quotes the text and puts a backslash before each
    // quote and backslash in it.
    EXPECT_EQ(vexo::music_error_debug(lib), "Library(\"x.so: \\\"bad\\\" \\\\ path\")");
    EXPECT_EQ(vexo::music_error_text(bad), "libopenmpt could not load the module");
    EXPECT_EQ(vexo::music_error_debug(bad), "BadModule");
}

// Loads the complete stub for each test. The result in SetUp gives up its reference on return, so
// lib holds the only one and a use count above 1 means that a module handle holds the library too.
class OpenMptStubModule : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> names = {OPENMPT_STUB_COMPLETE};
        auto r = vexo::load_openmpt_from(names);
        ASSERT_TRUE(r.ok());
        lib = *r;
    }
    vexo::OpenMptLibraryRef lib;
};

TEST_F(OpenMptStubModule, CallsReachTheModuleWithTheirArguments) {
    auto bytes = stub_module_bytes();
    auto mod = vexo::openmpt_create_module(lib, bytes);
    ASSERT_TRUE(mod.ok());
    EXPECT_TRUE(stub_state(*mod).log_set);
    EXPECT_TRUE(stub_state(*mod).extras_all_null);

    // A seek by order lands on row 0 of that order and takes a single library call.
    vexo::openmpt_seek_order(*mod, 5);
    EXPECT_EQ(stub_state(*mod).order, 5);
    EXPECT_EQ(stub_state(*mod).row, 0);
    EXPECT_EQ(stub_state(*mod).seeks, 1);

    vexo::openmpt_set_repeat(*mod, -1);
    EXPECT_EQ(stub_state(*mod).repeat_count, -1);

    // Seven samples hold three whole stereo frames; the seventh is not touched.
    std::vector<int16_t> buf(7, 999);
    EXPECT_EQ(vexo::openmpt_read_stereo(*mod, 44100, buf), 3u);
    EXPECT_EQ(stub_state(*mod).last_rate, 44100);
    // The stub's frames count up as n, -n, so swapped or shifted channels would show.
    EXPECT_EQ(buf, (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 999}));
}

TEST_F(OpenMptStubModule, BytesThatAreNotAModuleGiveBadModule) {
    for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'S', 'T', 'U', 'B'},
                                       std::vector<uint8_t>(64, 0)}) {
        auto mod = vexo::openmpt_create_module(lib, bytes);
        ASSERT_FALSE(mod.ok());
        EXPECT_EQ(mod.error().kind, MusicError::Kind::BadModule);
    }
    // A failed open must leave no reference behind.
    EXPECT_EQ(lib.use_count(), 1);
}

TEST_F(OpenMptStubModule, AHandleHoldsTheLibraryAndMovesOwnership) {
    auto bytes = stub_module_bytes();
    auto mod = vexo::openmpt_create_module(lib, bytes);
    ASSERT_TRUE(mod.ok());
    EXPECT_EQ(lib.use_count(), 2);
    // The move hands over the module and the library reference together: the count stays at 2 and
    // the source is left with a null module.
    vexo::ModuleHandle moved = std::move(*mod);
    EXPECT_EQ(mod->module(), nullptr);
    EXPECT_EQ(lib.use_count(), 2);
    vexo::openmpt_destroy_module(std::move(moved));
    EXPECT_EQ(moved.module(), nullptr);
    EXPECT_EQ(lib.use_count(), 1);
}

TEST(OpenMptLifetime, TheLibraryIsUnloadedOnlyAfterItsLastModuleIsDestroyed) {
    // Declared before the library and the modules, so it is destroyed after them: the stub writes
    // into it up to the unload, even when an assertion leaves the test early.
    std::vector<std::string> events;
    std::vector<std::string> names = {OPENMPT_STUB_COUNTING};
    auto lib = vexo::load_openmpt_from(names);
    ASSERT_TRUE(lib.ok());
    auto bytes = stub_module_bytes(&events);
    auto first = vexo::openmpt_create_module(*lib, bytes);
    auto second = vexo::openmpt_create_module(*lib, bytes);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());

    // The bank lets go of its reference first; the modules keep the library.
    lib = vexo::err(MusicError{});
    EXPECT_TRUE(events.empty());

    vexo::openmpt_destroy_module(std::move(*first));
    // No unload yet, because the second module still holds the library.
    EXPECT_EQ(events, (std::vector<std::string>{"destroy"}));

    { vexo::ModuleHandle last = std::move(*second); }
    // At the end of the scope the handle destroys its module and only then drops the last library
    // reference; the other way round, destroy would be called in unloaded code.
    EXPECT_EQ(events, (std::vector<std::string>{"destroy", "destroy", "unload"}));
}

// The library logs nothing on its own: a module that does not open is the
// caller's matter, and at run time the game writes no errors.
TEST(OpenMptRealLibrary, BytesThatAreNotAModuleLeaveStandardErrorAlone) {
    auto lib = vexo::load_openmpt();
    DUZE_NEED_MUSIC_LIBRARY(lib);
    const std::vector<uint8_t> junk(300, 0x5A);
    ::testing::internal::CaptureStderr();
    auto bad = vexo::openmpt_create_module(*lib, junk);
    // Fetching the text also ends the capture, so it comes before the assertion that may return
    // early.
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(said, "");
}

// With the real library of this machine (see DUZE_NEED_MUSIC_LIBRARY).
TEST(OpenMptRealLibrary, PlaysATinyModuleToItsEndAndSeeksBack) {
    auto lib = vexo::load_openmpt();
    DUZE_NEED_MUSIC_LIBRARY(lib);

    auto junk = std::vector<uint8_t>(300, 0x5A);
    auto bad = vexo::openmpt_create_module(*lib, junk);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, MusicError::Kind::BadModule);

    auto bytes = gendata::protracker_module();
    auto mod = vexo::openmpt_create_module(*lib, bytes);
    ASSERT_TRUE(mod.ok());
    bytes.assign(bytes.size(), 0);  // the module keeps its own copy
    // Zero plays the module once; with -1 libopenmpt would repeat it forever and the loop below
    // would never see an empty read.
    vexo::openmpt_set_repeat(*mod, 0);

    constexpr int32_t kRate = 48000;
    std::vector<int16_t> buf(2048);
    size_t total = 0;
    bool heard = false;
    // The bound keeps a module that never ends from hanging the test: 1000 reads of 1024 frames
    // are about 21 seconds of sound, while 7.68 seconds need 360.
    for (int i = 0; i < 1000; ++i) {
        size_t n = vexo::openmpt_read_stereo(*mod, kRate, buf);
        ASSERT_LE(n, 1024u);
        for (size_t s = 0; s < 2 * n; ++s) heard = heard || buf[s] != 0;
        total += n;
        if (n == 0) break;
    }
    EXPECT_TRUE(heard);
    // 64 rows at speed 6 and 125 BPM: 7.68 seconds (the library may add a
    // short tail), and playback stops there.
    EXPECT_GE(static_cast<double>(total) / kRate, 7.6);
    EXPECT_LE(static_cast<double>(total) / kRate, 8.0);
    EXPECT_EQ(vexo::openmpt_read_stereo(*mod, kRate, buf), 0u);

    vexo::openmpt_seek_order(*mod, 0);
    // After the seek the ended module plays again and fills the whole buffer, 2048 samples or 1024
    // frames.
    EXPECT_EQ(vexo::openmpt_read_stereo(*mod, kRate, buf), 1024u);
}

}  // namespace
