// "vireskal-pack fetch" run as a program: from a local archive, a folder and
// a local HTTP server, each archive made here from the demo bank under a
// top folder as the public collection's archive has one; and its answers to
// sources that fail, each leaving an existing container as it was.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/http_server.h"
#include <nlohmann/json.hpp>
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tls_server.h"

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

struct Entry {
    std::string name, data;
};

enum class Kind { TarGz, Zip, PlainTar, PlainTarWithoutEnd };

// An archive of entries; the zip marks its names as UTF-8, and the plain
// tar without end ends right after its last entry's data.
std::string WriteArchive(const std::vector<Entry>& entries, Kind kind) {
    // The names are UTF-8: libarchive reads them by the thread's locale.
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    const locale_t previous = uselocale(utf8);
    archive* a = archive_write_new();
    if (kind == Kind::Zip) {
        archive_write_set_format_zip(a);
        archive_write_set_options(a, "hdrcharset=UTF-8");
    } else {
        if (kind == Kind::TarGz) archive_write_add_filter_gzip(a);
        archive_write_set_format_pax_restricted(a);
    }
    archive_write_set_bytes_per_block(a, 0);
    std::vector<char> buffer(96 << 20);
    std::size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const Entry& entry : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, entry.name.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(entry.data.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_mtime(e, 1742000000, 0);  // 15.03.2025 UTC
        archive_write_header(a, e);
        archive_write_data(a, entry.data.data(), entry.data.size());
        archive_write_finish_entry(a);
        archive_entry_free(e);
    }
    const std::size_t boundary = used;
    archive_write_close(a);
    archive_write_free(a);
    uselocale(previous);
    freelocale(utf8);
    return std::string(buffer.data(), kind == Kind::PlainTarWithoutEnd ? boundary : used);
}

// bytes compressed with gzip.
std::string Gzip(const std::string& bytes) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_raw(a);
    std::vector<char> buffer(bytes.size() + (1 << 16));
    std::size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    archive_entry* e = archive_entry_new();
    archive_entry_set_filetype(e, AE_IFREG);
    archive_write_header(a, e);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

// The demo bank's files under top/; with ticketsToo false the ticket files
// are left out.
std::vector<Entry> DemoEntries(const std::string& top, bool ticketsToo = true) {
    std::vector<Entry> entries;
    for (const auto& entry : fs::recursive_directory_iterator(VK_DEMO_DIR)) {
        if (!entry.is_regular_file()) continue;
        const std::string rel = fs::relative(entry.path(), VK_DEMO_DIR).string();
        if (rel.rfind("questions/", 0) == 0 && !ticketsToo) continue;
        entries.push_back({top + rel, ReadText(entry.path())});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// A .tar.gz (or .zip) of the demo bank's files under top/, plus extra
// entries; with ticketsToo false the ticket files are left out.
std::string MakeArchive(const std::string& top, bool zip, bool ticketsToo = true) {
    std::vector<Entry> entries{
        {top + "README.md", "A collection laid out like the public one, made of the demo bank.\n"},
        // Names that must never reach a path outside the working folder.
        {top + "questions/A_B/tickets/../../../../escape.json", "[]"}};
    for (Entry& e : DemoEntries(top, ticketsToo)) entries.push_back(std::move(e));
    return WriteArchive(entries, zip ? Kind::Zip : Kind::TarGz);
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
    ToolRun Pack(const std::string& args, const std::string& env = "") {
        const std::string command = env + "TMPDIR='" + (dir_ / "tmp").string() + "' '" + VK_PACK_TOOL +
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

TEST_F(FetchTest, TheReferenceComesAlongFromAnArchiveOrAFolderUnlessLeftOut) {
    WriteText(Path("master.tar.gz"), MakeArchive("pdd_russia-master/", false));
    const std::string demo = "'" + std::string(VK_DEMO_DIR) + "'";
    for (const std::string& from : {Q("master.tar.gz"), demo}) {
        ToolRun r = Tool("--from " + from + " -o " + Q("c.bin"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("reference: 96 signs, 16 markings, 31 fines; 112 pictures"),
                  std::string::npos)
            << r.out;
        r = Pack("list " + Q("c.bin"));
        EXPECT_NE(r.out.find(" reference.txt\n"), std::string::npos) << from;
        EXPECT_NE(r.out.find(" ref-sign-3.24.j\n"), std::string::npos) << from;
        ExpectUsable("c.bin", r.out.substr(14, r.out.find('\n') - 14));

        r = Tool("--no-reference --from " + from + " -o " + Q("n.bin"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("reference:"), std::string::npos) << r.out;
        r = Pack("list " + Q("n.bin"));
        EXPECT_EQ(r.out.find("reference.txt"), std::string::npos) << from;
        EXPECT_EQ(r.out.find("ref-sign-"), std::string::npos) << from;
    }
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

namespace {

// The demo bank's entries under top/ with Билет 1.json replaced.
std::vector<Entry> WithTicketOne(const std::string& top, const std::string& ticket) {
    std::vector<Entry> entries = DemoEntries(top);
    for (Entry& e : entries)
        if (e.name == top + "questions/A_B/tickets/Билет 1.json") e.data = ticket;
    return entries;
}

// The demo bank's entries whose first question's picture has a name fetch
// does not take (a leading dot), though the archive holds it.
std::vector<Entry> WithUntakenPicture(const std::string& top) {
    std::vector<Entry> entries = DemoEntries(top);
    for (Entry& e : entries) {
        if (e.name != top + "questions/A_B/tickets/Билет 1.json") continue;
        nlohmann::json ticket = nlohmann::json::parse(e.data);
        for (nlohmann::json& q : ticket)
            if (q.value("image", "").find("no_image") == std::string::npos) {
                const std::string name = fs::path(q["image"].get<std::string>()).filename();
                entries.push_back({top + "images/A_B/.hidden.jpg",
                                   ReadText(fs::path(VK_DEMO_DIR) / "images/A_B" / name)});
                q["image"] = "./images/A_B/.hidden.jpg";
                break;
            }
        e.data = ticket.dump();
        break;
    }
    return entries;
}

// A tar.gz whose one entry announces size bytes of data it does not carry.
std::string AnnouncedOnly(const std::string& name, la_int64_t size) {
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_set_bytes_per_block(a, 0);
    std::vector<char> buffer(1 << 16);
    std::size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_size(e, size);
    archive_entry_set_filetype(e, AE_IFREG);
    archive_write_header(a, e);
    const std::string header(buffer.data(), used);
    archive_entry_free(e);
    archive_write_free(a);
    return Gzip(header + std::string(1 << 16, '\0'));
}

// Each damaged, cut or oversized archive is refused with its reason, and
// the container the learner had stays as it was.
TEST_F(FetchTest, DamagedCutAndOversizedArchivesWriteNothing) {
    const std::string top = "pdd_russia-master/";
    // Its first entry's name is not ASCII: a pax header comes first.
    const std::string tar =
        WriteArchive({{top + "questions/A_B/tickets/Билет 1.json", "[]"}}, Kind::PlainTar);
    const std::string zip = WriteArchive(DemoEntries(top), Kind::Zip);
    std::vector<Entry> many = DemoEntries(top);
    for (int i = 0; i < 50001; ++i) many.push_back({top + "e/" + std::to_string(i), ""});
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"a plain tar ending at an entry boundary",
         WriteArchive(DemoEntries(top), Kind::PlainTarWithoutEnd),
         "cut short: the tar archive ends without its end blocks"},
        {"the same compressed", Gzip(WriteArchive(DemoEntries(top), Kind::PlainTarWithoutEnd)),
         "cut short: the tar archive ends without its end blocks"},
        {"a tar cut right after a pax header", tar.substr(0, 512), "damaged or cut short"},
        {"a tar cut inside the pax header's data", tar.substr(0, 700), "damaged or cut short"},
        {"a zip without its central directory", zip.substr(0, zip.size() / 2),
         "a zip archive without its central directory"},
        {"a ticket nested deeper than any ticket",
         WriteArchive(WithTicketOne(top, std::string(100000, '[')), Kind::TarGz),
         "Билет 1.json: not valid JSON here: nested more than 32 levels deep"},
        {"more entries than any collection", WriteArchive(many, Kind::TarGz),
         "holds more than 50000 entries"},
        {"4 GiB to pass over behind gzip", AnnouncedOnly(top + "zeros.bin", la_int64_t(4) << 30),
         "holds more than 1024 MiB of other files"},
        {"a picture of the collection that fetch does not take",
         WriteArchive(WithUntakenPicture(top), Kind::TarGz),
         "picture \".hidden.jpg\" is in the collection but did not reach"},
    };
    const std::string old = "the container the learner had before";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(Path("c.bin"), old);
        WriteText(Path("archive"), c.bytes);
        const ToolRun r = Tool("--from " + Q("archive") + " -o " + Q("c.bin"));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("no container written"), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(Path("c.bin")), old);
        EXPECT_TRUE(fs::is_empty(Path("tmp")));
    }
}

// Archives that hold more than the one collection: the right files of the
// right root are taken, names read as UTF-8 under any locale.
TEST_F(FetchTest, TakesTheWholeSetOfItsCategoryFromTheRightFolder) {
    const std::string top = "pdd_russia-master/";
    // Another category's tickets and pictures under the same names, after
    // this category's: questions of another text, pictures that are none.
    std::vector<Entry> mixed = DemoEntries(top);
    for (const Entry& e : DemoEntries(top)) {
        std::string name = e.name;
        const std::size_t at = name.find("/A_B/");
        if (at == std::string::npos) continue;
        name.replace(at, 5, "/C_D/");
        std::string data = e.data;
        if (name.find("/tickets/") != std::string::npos) {
            nlohmann::json ticket = nlohmann::json::parse(data);
            for (nlohmann::json& q : ticket) q["question"] = "ЧУЖОЙ ВОПРОС";
            data = ticket.dump();
        } else {
            data = "not a picture";
        }
        mixed.push_back({name, data});
    }
    // A stray copy of one ticket in a folder that sorts first, and a whole
    // copy deeper down: the set is the shortest complete one.
    std::vector<Entry> stray = DemoEntries(top);
    stray.insert(stray.begin(), {"aaa/questions/A_B/tickets/Билет 3.json", "[]"});
    for (Entry& e : DemoEntries(top + "mirror/old/")) stray.push_back(std::move(e));
    struct Case {
        const char* what;
        std::string bytes;
        std::string env;
    } cases[] = {
        {"C_D tickets and pictures of the same names", WriteArchive(mixed, Kind::TarGz), ""},
        {"a stray ticket and a deeper copy", WriteArchive(stray, Kind::TarGz), ""},
        {"a zip with UTF-8 names under the C locale", WriteArchive(DemoEntries(top), Kind::Zip),
         "LC_ALL=C LANG=C "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(Path("archive"), c.bytes);
        fs::remove(Path("c.bin"));
        const ToolRun r = Pack("fetch --from " + Q("archive") + " -o " + Q("c.bin"), c.env);
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_NE(r.out.find("collection: the archive's pdd_russia-master/ (40 ticket files"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
        ExpectUsable("c.bin", "Билеты A, B (pdd_russia-master, 15.03.2025)");
        const ToolRun dump = Pack("dump " + Q("c.bin"));
        EXPECT_EQ(dump.out.find("ЧУЖОЙ"), std::string::npos);
        EXPECT_TRUE(fs::is_empty(Path("tmp")));
    }
}

}  // namespace

namespace {

// vireskal-pack fetch started with TMPDIR=tmp, its outputs discarded.
class RunningFetch {
public:
    RunningFetch(const fs::path& tmp, const std::vector<std::string>& args) {
        std::vector<std::string> argv{VK_PACK_TOOL, "fetch"};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string env = "TMPDIR=" + tmp.string();
        pid_ = fork();
        if (pid_ == 0) {
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::vector<char*> v;
            for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
            v.push_back(nullptr);
            putenv(const_cast<char*>(env.c_str()));
            execv(v[0], v.data());
            _exit(127);
        }
    }
    ~RunningFetch() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void Signal(int number) { kill(pid_, number); }
    // The raw wait status once the process ended within seconds; -1 if not.
    int WaitStatus(int seconds) {
        int status = 0;
        ended_ = vktest::WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
        return ended_ ? status : -1;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

std::vector<fs::path> WorkFolders(const fs::path& tmp) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind("vireskal-fetch-", 0) == 0) found.push_back(e.path());
    return found;
}

// A download that never ends, interrupted: the work folder goes with the
// process, which ends by the signal. Killed outright, the folder stays, and
// the next fetch removes it.
TEST_F(FetchTest, InterruptedRunsLeaveNoWorkFolder) {
    vktest::SilentListener silent;
    const std::string address = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/a.tar.gz";
    for (int number : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(number);
        RunningFetch run(Path("tmp"), {"--from", address, "-o", Path("c.bin").string()});
        ASSERT_TRUE(vktest::WaitFor(
            [&] {
                const auto folders = WorkFolders(Path("tmp"));
                return folders.size() == 1 && fs::exists(folders[0] / ".lock");
            },
            30));
        run.Signal(number);
        const int status = run.WaitStatus(30);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), number);
        EXPECT_EQ(WorkFolders(Path("tmp")).size(), number == SIGKILL ? 1u : 0u);
    }
    const ToolRun r = Tool("--from " + Q("nothing-here.tar.gz") + " -o " + Q("c.bin"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_empty(Path("tmp"))) << "the killed run's folder is removed";
    EXPECT_FALSE(fs::exists(Path("c.bin")));
}

// Of the work folders in the temporary folder, a run removes only this
// user's private ones whose lock is free.
TEST_F(FetchTest, RemovesOnlyAbandonedWorkFolders) {
    struct Folder {
        const char* name;
        fs::perms mode;
        bool lockFile, locked, removed;
    } folders[] = {
        {"vireskal-fetch-dead00", fs::perms::owner_all, true, false, true},
        {"vireskal-fetch-live00", fs::perms::owner_all, true, true, false},
        {"vireskal-fetch-open00", fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec,
         true, false, false},
        {"vireskal-fetch-young0", fs::perms::owner_all, false, false, false},
        {"vireskal-other-dead00", fs::perms::owner_all, true, false, false},
    };
    std::vector<int> held;
    for (const Folder& f : folders) {
        const fs::path dir = Path("tmp") / f.name;
        fs::create_directory(dir);
        WriteText(dir / "collection.archive", "left behind");
        if (f.lockFile) {
            const int fd = open((dir / ".lock").c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            if (f.locked) {
                ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
                held.push_back(fd);
            } else {
                close(fd);
            }
        }
        fs::permissions(dir, f.mode);
    }
    const ToolRun r = Tool("--from " + Q("nothing-here.tar.gz") + " -o " + Q("c.bin"));
    EXPECT_EQ(r.status, 1);
    for (const Folder& f : folders)
        EXPECT_EQ(fs::exists(Path("tmp") / f.name), !f.removed) << f.name;
    for (int fd : held) close(fd);
}

// A secure address is never followed to an insecure one: the redirect
// fails and the insecure server is never asked. The same archive straight
// from the secure server is fetched.
TEST_F(FetchTest, AnHttpsAddressIsNotFollowedToHttp) {
    const std::string archive = MakeArchive("pdd_russia-master/", false);
    std::atomic<int> insecureRequests{0};
    vktest::LocalHttpServer insecure;
    insecure.Routes().Get("/master.tar.gz", [&](const httplib::Request&, httplib::Response& res) {
        ++insecureRequests;
        res.set_content(archive, "application/gzip");
    });
    insecure.Start();
    vktest::LocalHttpsServer secure(dir_);
    ASSERT_TRUE(secure.Valid());
    secure.Routes().Get("/master.tar.gz", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(archive, "application/gzip");
    });
    const std::string target = insecure.Url("/master.tar.gz");
    secure.Routes().Get("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(target);
    });
    secure.Start();
    const std::string trust = "CURL_CA_BUNDLE='" + secure.CertFile().string() + "' ";

    ToolRun r = Pack("fetch --from " + secure.Url("/master.tar.gz") + " -o " + Q("c.bin"), trust);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string good = ReadText(Path("c.bin"));

    r = Pack("fetch --from " + secure.Url("/moved") + " -o " + Q("c.bin"), trust);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("redirected to an address that is not secure; not followed"), std::string::npos) << r.err;
    EXPECT_EQ(insecureRequests.load(), 0);
    EXPECT_EQ(ReadText(Path("c.bin")), good);
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

// A server that accepts and never answers is given up after --max-time.
TEST_F(FetchTest, ADownloadThatTakesTooLongIsGivenUp) {
    vktest::SilentListener silent;
    WriteText(Path("c.bin"), "old");
    const ToolRun r = Tool("--max-time 1 --from http://127.0.0.1:" + std::to_string(silent.Port()) +
                           "/a.tar.gz -o " + Q("c.bin"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("timed out"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(Path("c.bin")), "old");
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
    EXPECT_EQ(Tool("--max-time 0").status, 2);
}

// The bytes received are counted as they come, announced or not: a body of
// one byte more than --max-bytes is given up and writes nothing; a body of
// exactly that size is taken.
TEST_F(FetchTest, ADownloadLargerThanItsCapIsGivenUpAndWritesNothing) {
    const std::string archive = MakeArchive("pdd_russia-master/", false);
    vktest::LocalHttpServer server;
    server.Routes().Get("/announced.tar.gz", [archive](const httplib::Request&,
                                                        httplib::Response& res) {
        res.set_content(archive, "application/gzip");
    });
    // Chunked: no Content-Length, the size shows only as the bytes come.
    server.Routes().Get("/unannounced.tar.gz", [archive](const httplib::Request&,
                                                          httplib::Response& res) {
        res.set_chunked_content_provider(
            "application/gzip", [archive](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= archive.size()) {
                    sink.done();
                    return true;
                }
                const std::size_t n = std::min<std::size_t>(16384, archive.size() - offset);
                return sink.write(archive.data() + offset, n);
            });
    });
    server.Start();
    const std::string size = std::to_string(archive.size());
    const std::string oneLess = std::to_string(archive.size() - 1);
    struct Case {
        std::string path, cap;
        bool taken;
    } cases[] = {
        {"/announced.tar.gz", oneLess, false},
        {"/unannounced.tar.gz", oneLess, false},
        {"/unannounced.tar.gz", "1000", false},
        {"/unannounced.tar.gz", size, true},
    };
    const std::string old = "the container the learner had before";
    for (const Case& c : cases) {
        const std::string what = c.path + " --max-bytes " + c.cap;
        WriteText(Path("c.bin"), old);
        const ToolRun r =
            Tool("--max-bytes " + c.cap + " --from " + server.Url(c.path) + " -o " + Q("c.bin"));
        if (c.taken) {
            EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
            ExpectUsable("c.bin", "Билеты A, B (pdd_russia-master, 15.03.2025)");
        } else {
            EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
            const std::string told = c.cap.size() < 7 ? c.cap + " bytes" : "";
            EXPECT_NE(r.err.find(": larger than " + told), std::string::npos) << what << "\n"
                                                                               << r.err;
            EXPECT_NE(r.err.find("not a ticket collection"), std::string::npos) << r.err;
            EXPECT_TRUE(ReadText(Path("c.bin")) == old) << "the container changed: " << what;
        }
        EXPECT_TRUE(fs::is_empty(Path("tmp"))) << what;
    }
    EXPECT_EQ(Tool("--max-bytes 0").status, 2);
    EXPECT_EQ(Tool("--max-bytes 2000000000").status, 2);
}

// A server that sends a few bytes and then nothing more: slower than the
// low speed for its time, the download is given up with what came so far,
// and nothing is written.
TEST_F(FetchTest, ADownloadSlowerThanTheLowSpeedIsGivenUp) {
    // The server's stall ends when the test is done with it, or after a
    // minute at most.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        void Open() {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
            opened.notify_all();
        }
        void Wait() {
            std::unique_lock<std::mutex> lock(mutex);
            opened.wait_for(lock, std::chrono::seconds(60), [this] { return open; });
        }
    } gate;
    vktest::LocalHttpServer server;
    server.Routes().Get("/slow.tar.gz", [&gate](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            "application/gzip", [&gate](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 0) return sink.write("\x1f\x8b\x08\0\0\0\0\0", 8);
                gate.Wait();
                return false;
            });
    });
    server.Start();
    struct OpenAtEnd {
        Gate& gate;
        ~OpenAtEnd() { gate.Open(); }
    } openAtEnd{gate};
    WriteText(Path("c.bin"), "old");
    // --max-time ends it too, later and in other words, if the low speed
    // were not applied.
    const ToolRun r = Tool("--low-speed 1000 1 --max-time 30 --from " +
                           server.Url("/slow.tar.gz") + " -o " + Q("c.bin"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("was given up after 0.0 MB: Operation too slow"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadText(Path("c.bin")), "old");
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
    for (const char* bad : {"--low-speed 0 1", "--low-speed 1000 0", "--low-speed 1000"})
        EXPECT_EQ(Tool(bad).status, 2) << bad;
}

}  // namespace
