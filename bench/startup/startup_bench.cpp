// Start-up benchmark of the Linux host: process start to the first frame of
// the desktop shell (logged out, against the local demo back-end), and the
// resident memory 5 seconds later; the median of several runs. In the same
// run, on the same X server, it measures two reference windows of the same
// size the same way: a bare Qt Widgets window (bench_bare_window) and the
// same window with only the first screen's texts on it, in the app's faces
// and sizes (bench_text_window). It prints the three side by side with the
// app's ratio to each: what the app costs over the toolkit, and over the
// toolkit drawing the same texts.
//
// How the first frame is detected, with nothing added to the product: the
// bench runs its own Xvfb server and polls it through Xlib every 2 ms. The
// host shows its window (plain background 0xFF10131A) before the root view
// exists; the desktop shell's first frame is the first moment the X server
// holds the shell's pixels in that window: the sidebar's colour 0xFF0B0E14
// near its bottom and the selected entry's accent tint (blue well above red)
// at the overview entry. The time is taken from just before fork() to that
// poll, so it includes process creation, library loading and the whole
// start-up; the polling adds at most about 2 ms. Resident memory is VmRSS
// from /proc/<pid>/status; private memory, the private dirty pages of
// /proc/<pid>/smaps_rollup (what the process holds of its own). The marks,
// as ratios to the text window: first frame <= 1.5x, resident <= 1.6x.
//
// Both reference windows are filled with 0xFF2E5CFF; the first frame is the
// first poll that finds that colour in the middle of a mapped window of
// their title.
//
//   bench_startup [--runs N] [--settle-ms MS] [--host PATH] [--backend PATH]
//                 [--bare PATH] [--text PATH]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            bool quiet) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) putenv(strdup(e.c_str()));
  if (quiet) {
    FILE* null = fopen("/dev/null", "w");
    if (null) {
      dup2(fileno(null), 1);
      dup2(fileno(null), 2);
    }
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool portOpen(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

int freePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

Window findWindow(Display* d, Window w, const char* title) {
  // (the window of that title, mapped and at least 1000 pixels wide)
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match) {
      XWindowAttributes attrs;
      if (XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable && attrs.width >= 1000)
        return w;
    }
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = findWindow(d, children[i], title);
  if (children) XFree(children);
  return found;
}

std::optional<unsigned long> pixel(Display* d, Window w, int x, int y) {
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return std::nullopt;
  const unsigned long p = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  return p;
}

bool near(unsigned long p, unsigned rgb, int tolerance) {
  const int dr = int((p >> 16) & 0xFF) - int((rgb >> 16) & 0xFF);
  const int dg = int((p >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
  const int db = int(p & 0xFF) - int(rgb & 0xFF);
  return std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance;
}

// The desktop shell is on screen: dark sidebar, tinted overview entry.
bool shellDrawn(Display* d, Window w) {
  const auto sidebar = pixel(d, w, 110, 790);
  const auto selected = pixel(d, w, 150, 114);
  if (!sidebar || !selected) return false;
  const int r = int((*selected >> 16) & 0xFF), b = int(*selected & 0xFF);
  return near(*sidebar, 0x0B0E14, 3) && b > r + 20;
}

long rssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// The process's own memory: its private dirty pages (heap, written data,
// relocated tables), from /proc/<pid>/smaps_rollup.
long privateDirtyKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Private_Dirty:", 0) == 0) return std::strtol(line.c_str() + 14, nullptr, 10);
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The bare window is on screen in its fill colour.
bool bareDrawn(Display* d, Window w) {
  const auto middle = pixel(d, w, 640, 360);
  return middle && near(*middle, 0x2E5CFF, 3);
}

std::string makeTempDir() {
  char tmpl[] = "/tmp/zr_bench_XXXXXX";
  const char* dir = mkdtemp(tmpl);
  return dir ? dir : "/tmp";
}

struct Series {
  std::vector<double> frames;  // ms
  std::vector<double> rss;     // MB
  std::vector<double> own;     // MB, private dirty
  bool failed = false;
};

// Runs `program` `runs` times under a fresh home folder each time; the first
// frame is the first poll at which `drawn` holds for the window `title`.
Series measure(const char* label, const std::string& program, const std::string& title,
               bool (*drawn)(Display*, Window), Display* dpy, const std::string& display,
               const std::vector<std::string>& extraEnv, int runs, int settleMs) {
  Series out;
  for (int run = 0; run < runs; ++run) {
    const std::string dir = makeTempDir();  // a fresh user: no session
    mkdir((dir + "/config").c_str(), 0700);
    mkdir((dir + "/runtime").c_str(), 0700);
    std::vector<std::string> env = {
        "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "ZR_DATA_DIR=" + dir + "/data", "HOME=" + dir,
        "XDG_CONFIG_HOME=" + dir + "/config", "XDG_RUNTIME_DIR=" + dir + "/runtime",
        "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    const auto t0 = Clock::now();
    const pid_t app = spawn({program}, env, true);
    std::optional<double> firstMs;
    while (Clock::now() - t0 < std::chrono::seconds(20)) {
      if (waitpid(app, nullptr, WNOHANG) == app) break;
      if (Window w = findWindow(dpy, DefaultRootWindow(dpy), title.c_str()); w && drawn(dpy, w)) {
        firstMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!firstMs) {
      std::fprintf(stderr, "%s, run %d: no first frame within 20 s\n", label, run + 1);
      stop(app);
      std::system(("rm -rf '" + dir + "'").c_str());
      out.failed = true;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long kb = rssKb(app);
    const long ownKb = privateDirtyKb(app);
    stop(app);
    std::system(("rm -rf '" + dir + "'").c_str());
    out.frames.push_back(*firstMs);
    out.rss.push_back(kb / 1024.0);
    out.own.push_back(ownKb / 1024.0);
    std::printf("%s, run %d: first frame %.0f ms, resident memory %.1f MB, private %.1f MB\n", label, run + 1,
                *firstMs, kb / 1024.0, ownKb / 1024.0);
    std::fflush(stdout);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int settleMs = 5000;
  std::string host = ZR_HOST_PROGRAM;
  std::string backend = ZR_DEMO_BACKEND;
  std::string bare = ZR_BARE_WINDOW;
  std::string text = ZR_TEXT_WINDOW;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    else if (k == "--settle-ms") settleMs = std::max(0, std::atoi(argv[i + 1]));
    else if (k == "--host") host = argv[i + 1];
    else if (k == "--backend") backend = argv[i + 1];
    else if (k == "--bare") bare = argv[i + 1];
    else if (k == "--text") text = argv[i + 1];
  }

  // A private X server.
  int displayNo = 90 + int(getpid() % 50);
  while (access(("/tmp/.X11-unix/X" + std::to_string(displayNo)).c_str(), F_OK) == 0) ++displayNo;
  const std::string display = ":" + std::to_string(displayNo);
  const pid_t xvfb = spawn({"/usr/bin/Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                           {}, true);
  Display* dpy = nullptr;
  for (int i = 0; i < 500 && !dpy; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dpy = XOpenDisplay(display.c_str());
  }
  if (!dpy) {
    std::fprintf(stderr, "cannot start Xvfb on %s\n", display.c_str());
    stop(xvfb);
    return 1;
  }

  // The local demo back-end.
  const int port = freePort();
  const pid_t demo = spawn({backend, "--port", std::to_string(port)}, {}, true);
  for (int i = 0; i < 500 && !portOpen(port); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  const Series app = measure("app", host, "Tidewell", shellDrawn, dpy, display,
                             {"ZR_BACKEND_URL=" + base,
                              "ZR_QUOTE_FEED_URL=ws://127.0.0.1:" + std::to_string(port) + "/ws/v5/public"},
                             runs, settleMs);
  const Series plain = measure("bare window", bare, "zr bare window", bareDrawn, dpy, display, {},
                               runs, settleMs);
  const Series texts = measure("text window", text, "zr bare window", bareDrawn, dpy, display, {},
                               runs, settleMs);

  XCloseDisplay(dpy);
  stop(demo);
  stop(xvfb);
  if (app.frames.empty() || plain.frames.empty() || texts.frames.empty()) return 1;
  const double f = median(app.frames), m = median(app.rss), o = median(app.own);
  const double bf = median(plain.frames), bm = median(plain.rss), bo = median(plain.own);
  const double tf = median(texts.frames), tm = median(texts.rss), to = median(texts.own);
  std::printf("\nmedians of %zu, %zu and %zu runs  first frame   resident memory   private memory\n",
              app.frames.size(), plain.frames.size(), texts.frames.size());
  std::printf("app (logged-out desktop shell)  %8.0f ms  %10.1f MB  %12.1f MB\n", f, m, o);
  std::printf("bare Qt Widgets window          %8.0f ms  %10.1f MB  %12.1f MB\n", bf, bm, bo);
  std::printf("text window (first screen's)    %8.0f ms  %10.1f MB  %12.1f MB\n", tf, tm, to);
  std::printf("app / bare window               %9.2fx  %11.2fx  %13.2fx\n", f / bf, m / bm, o / bo);
  std::printf("app / text window               %9.2fx  %11.2fx  %13.2fx\n", f / tf, m / tm, o / to);
  const auto verdict = [](double ratio, double mark) { return ratio <= mark ? "ok" : "over"; };
  std::printf("marks, to the text window       %9.2fx %s %8.2fx %s\n", 1.5, verdict(f / tf, 1.5), 1.6,
              verdict(m / tm, 1.6));
  return app.failed || plain.failed || texts.failed ? 1 : 0;
}
