#ifndef RUNNER_WIN32_WINDOW_H_
#define RUNNER_WIN32_WINDOW_H_

#include <windows.h>

#include <string>

// A top-level window of the runner's private window class, scaled to the DPI
// of its monitor, with a title bar that follows the user's light or dark app
// mode and one child content window that fills its client area. Knows
// nothing of the engine; subclasses hook in through the virtual operations.
class Win32Window {
 public:
  // A screen position in logical pixels (96 per inch).
  struct Point {
    unsigned int x;
    unsigned int y;
    Point(unsigned int x, unsigned int y) : x(x), y(y) {}
  };

  // A size in logical pixels (96 per inch).
  struct Size {
    unsigned int width;
    unsigned int height;
    Size(unsigned int width, unsigned int height)
        : width(width), height(height) {}
  };

  Win32Window();
  virtual ~Win32Window();

  // Creates the window, hidden, at |origin| with |size|, both scaled by the
  // DPI of the monitor nearest to |origin|; a window this object made before
  // is destroyed first. True when the window exists and OnWindowCreated
  // agreed.
  bool OpenFrame(const std::wstring& title, const Point& origin,
                 const Size& size);

  // Runs OnWindowDestroyed, destroys the window if it still exists, and
  // unregisters the window class once no window object is left.
  void CloseFrame();

  // Shows the window in the normal way; returns whether it was visible
  // before.
  bool RevealFrame();

  // Makes |content| the child that fills the client area and focuses it.
  void AdoptContent(HWND content);

  // Whether the destruction of the window posts the quit message.
  void QuitWhenClosed(bool quit_on_close);

  // The client area in physical pixels.
  RECT ClientBounds();

 protected:
  // Handles the messages of the window once it is bound to this object.
  virtual LRESULT HandleMessage(HWND window, UINT const message,
                                WPARAM const wparam,
                                LPARAM const lparam) noexcept;

  // Runs when the window has been created; false makes OpenFrame fail.
  virtual bool OnWindowCreated();

  // Runs when the window is being destroyed.
  virtual void OnWindowDestroyed();

 private:
  friend class WindowClassRegistrar;

  // The window procedure of the window class: binds the window to its object
  // at WM_NCCREATE and hands every later message to the object.
  static LRESULT CALLBACK RouteWindowMessage(HWND const window,
                                             UINT const message,
                                             WPARAM const wparam,
                                             LPARAM const lparam) noexcept;

  // The object bound to |window|, or null.
  static Win32Window* BoundObject(HWND const window) noexcept;

  bool quit_on_close_ = false;
  HWND window_handle_ = nullptr;
  HWND child_content_ = nullptr;
};

// Asks for a dark title bar on |window| when the user's app mode is dark and
// for a light one when it is light; leaves the window alone when the mode
// can't be read.
void ApplyTitleBarTheme(HWND window);

#endif  // RUNNER_WIN32_WINDOW_H_
