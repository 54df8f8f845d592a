// Rules for coroutines in this code base (QCoro on the UI thread).
//
// 1. Named operands only. g++ 12 destroys a temporary, or a braced list, that
//    is created inside a co_await expression twice (once at the end of the
//    full expression and once when the frame is torn down). Everything a
//    co_await takes, the awaited task and every argument of the call that
//    makes it, is bound to a named local first:
//
//        const QString path = QStringLiteral("/api/x");   // not inline
//        const OrderedJson body = makeBody();              // not {...}
//        const QJsonValue answer = co_await ZrApi::post(path, body, token);
//
// 2. Owners may vanish. A screen takes `QPointer self = this;` before a
//    co_await and returns at once when `self` is null afterwards.
//
// 3. Awaiting a signal of an object that can be deleted never resumes: give
//    such a wait a time-out.
#pragma once
