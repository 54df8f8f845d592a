/*
 * Leaves the backend untouched: installDemoData registers no routes or data.
 */
#include "demo_data.h"

#include "fake_backend.h"

namespace zr::test {

void installDemoData(FakeBackend& backend) { (void)backend; }

}  // namespace zr::test
