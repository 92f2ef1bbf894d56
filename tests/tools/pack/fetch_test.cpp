// "vireskal-pack fetch" run as a program: from a local archive, a folder and
// a local HTTP server, each archive made here from the demo bank under a
// top folder as the public collection's archive has one; and its answers to
// sources that fail, each leaving an existing container as it was.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A .tar.gz (or .zip) of the demo bank's files under top/, plus extra
// entries; with ticketsToo false the ticket files are left out.
std::string MakeArchive(const std::string& top, bool zip, bool ticketsToo = true) {
    archive* a = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_add_filter_gzip(a);
        archive_write_set_format_pax_restricted(a);
    }
    std::vector<char> buffer(64 << 20);
    std::size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    auto add = [&](const std::string& name, const std::string& data) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_mtime(e, 1742000000, 0);  // 15.03.2025 UTC
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    };
    add(top + "README.md", "A collection laid out like the public one, made of the demo bank.\n");
    // Names that must never reach a path outside the working folder.
    add(top + "questions/A_B/tickets/../../../../escape.json", "[]");
    for (const auto& entry : fs::recursive_directory_iterator(VK_DEMO_DIR)) {
        if (!entry.is_regular_file()) continue;
        const std::string rel = fs::relative(entry.path(), VK_DEMO_DIR).string();
        if (rel.rfind("questions/", 0) == 0 && !ticketsToo) continue;
        add(top + rel, ReadText(entry.path()));
    }
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

class FetchTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = vktest::MakeTempDir("vk-fetch");
        ASSERT_FALSE(dir_.empty());
        fs::create_directories(dir_ / "tmp");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // vireskal-pack with args, in a private temporary folder.
    ToolRun Pack(const std::string& args) {
        const std::string command = "TMPDIR='" + (dir_ / "tmp").string() + "' '" + VK_PACK_TOOL +
                                    "' " + args + " >'" + (dir_ / "out.txt").string() + "' 2>'" +
                                    (dir_ / "err.txt").string() + "'";
        ToolRun r;
        const int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadText(dir_ / "out.txt");
        r.err = ReadText(dir_ / "err.txt");
        return r;
    }
    ToolRun Tool(const std::string& args) { return Pack("fetch " + args); }
    std::string Q(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }
    fs::path Path(const std::string& name) const { return dir_ / name; }

    // The container reads back as the program loads it, and names its set.
    void ExpectUsable(const std::string& name, const std::string& setName) {
        ToolRun r = Pack("dump " + Q(name));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 801)
            << "a header line and 800 questions";
        r = Pack("list " + Q(name));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "question set: " + setName);
    }

    fs::path dir_;
};

// A local HTTP server on loopback with the archives and the failures.
class Server {
public:
    Server(const std::string& archive, const std::string& cut) {
        server_.Routes().Get("/pdd_russia/archive/master.tar.gz",
                             [archive](const httplib::Request&, httplib::Response& res) {
                                 res.set_content(archive, "application/gzip");
                             });
        server_.Routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/pdd_russia/archive/master.tar.gz");
        });
        server_.Routes().Get("/cut.tar.gz", [cut](const httplib::Request&, httplib::Response& res) {
            res.set_content(cut, "application/gzip");
        });
        server_.Start();
    }
    std::string Url(const std::string& path) const { return server_.Url(path); }

private:
    vktest::LocalHttpServer server_;
};

using vktest::ClosedPort;

TEST_F(FetchTest, LocalArchivesAndFoldersBecomeAContainerTheProgramReads) {
    WriteText(Path("master.tar.gz"), MakeArchive("pdd_russia-master/", false));
    ToolRun r = Tool("--from " + Q("master.tar.gz") + " -o " + Q("c.bin"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("question set: Билеты A, B (pdd_russia-master, 15.03.2025)"),
              std::string::npos)
        << r.out;
    ExpectUsable("c.bin", "Билеты A, B (pdd_russia-master, 15.03.2025)");
    EXPECT_FALSE(fs::exists(Path("escape.json")));
    EXPECT_TRUE(fs::is_empty(Path("tmp"))) << "the working folder is removed";

    WriteText(Path("master.zip"), MakeArchive("pdd_russia-master/", true));
    r = Tool("--from " + Q("master.zip") + " -o " + Q("z.bin"));
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectUsable("z.bin", "Билеты A, B (pdd_russia-master, 15.03.2025)");

    r = Tool("--from '" + std::string(VK_DEMO_DIR) + "' -o " + Q("d.bin"));
    ASSERT_EQ(r.status, 0) << r.err;
    r = Pack("list " + Q("d.bin"));
    EXPECT_EQ(r.out.rfind("question set: Билеты A, B (demo, ", 0), 0u) << r.out;
}

TEST_F(FetchTest, ALocalServerServesTheCollectionAlsoBehindARedirect) {
    const std::string archive = MakeArchive("pdd_russia-master/", false);
    Server server(archive, archive.substr(0, archive.size() / 2));
    for (const std::string path : {"/pdd_russia/archive/master.tar.gz", "/moved"}) {
        fs::remove(Path("c.bin"));
        const ToolRun r = Tool("--from " + server.Url(path) + " -o " + Q("c.bin"));
        ASSERT_EQ(r.status, 0) << path << "\n" << r.err;
        EXPECT_EQ(r.err.find("\r"), std::string::npos) << "no progress bar off a terminal";
        ExpectUsable("c.bin", "Билеты A, B (pdd_russia-master, 15.03.2025)");
    }
}

TEST_F(FetchTest, FailuresSayWhatWentWrongAndLeaveTheContainerAlone) {
    const std::string archive = MakeArchive("pdd_russia-master/", false);
    const std::string cut = archive.substr(0, archive.size() / 2);
    WriteText(Path("cut.tar.gz"), cut);
    WriteText(Path("notickets.tar.gz"), MakeArchive("pdd_russia-master/", false, false));
    WriteText(Path("garbage.tar.gz"), "this is not an archive at all");
    Server server(archive, cut);
    const int closed = ClosedPort();
    struct Case {
        std::string from;
        std::string message;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(closed) + "/master.tar.gz",
         "cannot reach http://127.0.0.1:"},
        {server.Url("/no/such/archive.tar.gz"), "the server answered HTTP 404"},
        {server.Url("/cut.tar.gz"), "damaged or cut short"},
        {Q("cut.tar.gz"), "damaged or cut short"},
        {Q("notickets.tar.gz"), "no tickets of category A_B in it"},
        {Q("garbage.tar.gz"), "not an archive that can be read"},
        {Q("missing.tar.gz"), "no such file or folder"},
        {Q("tmp"), "no tickets of category A_B in it"},
        {"ftp://127.0.0.1/master.tar.gz", "not an http:// or https:// address"},
    };
    const std::string old = "the container the learner had before";
    for (const Case& c : cases) {
        WriteText(Path("c.bin"), old);
        const ToolRun r = Tool("--from " + c.from + " -o " + Q("c.bin"));
        EXPECT_EQ(r.status, 1) << c.from << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.from << "\n" << r.err;
        EXPECT_EQ(ReadText(Path("c.bin")), old) << c.from;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 7)
            << "nothing left beside the container: " << c.from;
        EXPECT_TRUE(fs::is_empty(Path("tmp"))) << c.from;
    }
    EXPECT_EQ(Tool("--category B").status, 2);
    EXPECT_EQ(Tool("--frobnicate").status, 2);
    EXPECT_EQ(Tool("--help").status, 0);
}

}  // namespace
