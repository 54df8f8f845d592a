// The chat models read from JSON: leniency, server times, the cache form of a
// message, display names, media addresses, the strict block-list item and
// the call record.
#include "services/chat/chat_models.h"
#include "services/net/api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace zr;

namespace {

// Feeds small JSON texts to the fromJson functions of the chat models and compares the fields and
// derived texts that come out. Most reading is lenient: a wrong type gives a default such as 0, an
// empty text or an unset optional, and the rest of the object is still read. Blocked users and the
// peer of a call are strict and throw DecodeException instead. Table slots get their rows from the
// _data partner; in several columns "-" stands for an unset optional, so that unset and 0 or empty
// stay apart.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }
// QJsonDocument is made for a top-level object or array, so the value is wrapped in brackets and
// taken out again: null becomes [null], and at(0) gives the null. Text that does not parse leaves
// an empty array, and at(0) then gives an undefined value.
QJsonValue val(const char* json) {
  return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

}  // namespace

class TestChatModels : public QObject {
  Q_OBJECT

 private slots:
  // Runs before the first test slot; the addresses that mediaAddresses expects begin with this
  // base, so both must change together.
  void initTestCase() { qputenv("ZR_BACKEND_URL", "http://127.0.0.1:8123"); }

  void serverTimes_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("utc");  // empty: none
    QTest::newRow("no zone is UTC") << "\"2025-03-04T10:00:00\"" << "2025-03-04T10:00:00Z";
    QTest::newRow("space for T") << "\"2025-03-04 10:00:00\"" << "2025-03-04T10:00:00Z";
    QTest::newRow("Z") << "\"2025-03-04T10:00:00Z\"" << "2025-03-04T10:00:00Z";
    // The offset is taken off: 10:00 at +08:00 is 02:00Z. In the next row -0530, written without a
    // colon, adds five and a half hours and gives 15:30Z.
    QTest::newRow("+08:00") << "\"2025-03-04T10:00:00+08:00\"" << "2025-03-04T02:00:00Z";
    QTest::newRow("-0530") << "\"2025-03-04T10:00:00-0530\"" << "2025-03-04T15:30:00Z";
    // Qt::ISODate writes no milliseconds, so this row shows that a fraction is accepted, not that
    // its 250 ms are kept.
    QTest::newRow("fraction") << "\"2025-03-04T10:00:00.250\"" << "2025-03-04T10:00:00Z";
    QTest::newRow("empty") << "\"\"" << "";
    QTest::newRow("null") << "null" << "";
    QTest::newRow("garbage") << "\"yesterday\"" << "";
    // The zone letter is read strictly: "Z" is a time, "z" makes the whole text no time at all.
    QTest::newRow("lower-case z") << "\"2025-03-04T10:00:00z\"" << "";
    QTest::newRow("number") << "12" << "";
  }
  void serverTimes() {
    QFETCH(QString, json);
    QFETCH(QString, utc);
    const auto t = parseServerTime(val(json.toUtf8()));
    if (utc.isEmpty()) {
      QVERIFY(!t.has_value());
      return;
    }
    QVERIFY(t.has_value());
    // Two QDateTime values can be the same instant in different zones, so the spec is checked as
    // well; the text below ends in "Z" only for a UTC time.
    QCOMPARE(t->timeSpec(), Qt::UTC);
    QCOMPARE(t->toString(Qt::ISODate), utc);
  }

  void messageFields_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<qint64>("senderId");
    QTest::addColumn<QString>("senderName");
    QTest::addColumn<QString>("msgType");
    QTest::addColumn<QString>("duration");  // "-": none
    QTest::addColumn<int>("reactions");
    // The defaults of a message: an empty object is no failure but gives id 0, no sender name and
    // the type "text".
    QTest::newRow("bare") << "{}" << 0ll << 0ll << "" << "text" << "-" << 0;
    // Numbers may come as text, "15" giving 15, and a real duration is cut, not rounded: 12.9
    // gives 12.
    QTest::newRow("id as text, real duration")
        << R"({"id":"15","duration":12.9,"sender":{"id":"4","username":"kai"}})" << 15ll << 4ll
        << "kai" << "text" << "12" << 0;
    QTest::newRow("id of letters") << R"({"id":"x1"})" << 0ll << 0ll << "" << "text" << "-" << 0;
    QTest::newRow("null nickname falls back")
        << R"({"id":2,"sender":{"id":9,"nickname":null,"username":"lee"}})" << 2ll << 9ll << "lee"
        << "text" << "-" << 0;
    // A group member without a nickname is shown by user name, not as "?".
    QTest::newRow("empty nickname falls back")
        << R"({"id":2,"sender":{"id":9,"nickname":"","username":"lee"}})" << 2ll << 9ll << "lee"
        << "text" << "-" << 0;
    // A sender of the wrong type costs only the sender fields; msg_type of the same object is
    // still read.
    QTest::newRow("sender not an object") << R"({"id":3,"sender":"bob","msg_type":"image"})"
                                          << 3ll << 0ll << "" << "image" << "-" << 0;
    QTest::newRow("reactions as text") << R"({"id":4,"reactions":"lots"})" << 4ll << 0ll << ""
                                       << "text" << "-" << 0;
    // The 7 is skipped and the object beside it kept, so one reaction is left. Its count "2" is
    // read as a number, but "mine" takes no such conversion.
    QTest::newRow("reaction items, one not an object")
        << R"({"id":5,"reactions":[{"emoji":"👍","count":"2","mine":1},7]})" << 5ll << 0ll << ""
        << "text" << "-" << 1;
    QTest::newRow("null duration") << R"({"id":6,"duration":null})" << 6ll << 0ll << "" << "text"
                                   << "-" << 0;
  }
  void messageFields() {
    QFETCH(QString, json);
    const ChatMessage m = ChatMessage::fromJson(obj(json.toUtf8()));
    // QTEST compares with the column of that name in the current row, so these fields need no
    // QFETCH.
    QTEST(m.id, "id");
    QTEST(m.senderId, "senderId");
    QTEST(m.senderName, "senderName");
    QTEST(m.msgType, "msgType");
    QFETCH(QString, duration);
    // The optional is turned into text so that an unset duration ("-") cannot pass for a duration
    // of 0.
    QCOMPARE(m.duration ? QString::number(*m.duration) : QStringLiteral("-"), duration);
    QTEST(int(m.reactions.size()), "reactions");
    if (!m.reactions.isEmpty()) {
      QCOMPARE(m.reactions[0].count, 2);
      QCOMPARE(m.reactions[0].mine, false);  // the number 1 is not the value true
    }
  }

  // toMap gives the server's shape back; reading it again gives the same
  // message except the avatar.
  void messageRoundTrip() {
    const QJsonObject in = obj(R"({"id":77,"sender":{"id":5,"nickname":"Mia","username":"mia",
        "avatar_url":"/a.png"},"content":"hi","msg_type":"audio","file_url":"/f/v.m4a",
        "duration":7,"reply_to":{"id":70,"sender_name":"Ben","content":"yo"},
        "created_at":"2025-01-02T03:04:05+08:00","reactions":[{"emoji":"❤","count":3,"mine":true}]})");
    const ChatMessage m = ChatMessage::fromJson(in);
    QCOMPARE(m.senderAvatar.value_or(QString()), QString("/a.png"));
    const QJsonObject map = m.toMap();
    // 03:04:05 at +08:00 is 19:04:05 UTC on the day before; toMap writes UTC with milliseconds
    // whatever offset came in.
    QCOMPARE(map.value("created_at").toString(), QString("2025-01-01T19:04:05.000Z"));
    // The name already chosen, here the nickname "Mia", goes out under "username" and the avatar
    // is left out. Reading it back still gives "Mia", because a missing nickname falls back to the
    // user name.
    QCOMPARE(map.value("sender").toObject(), (QJsonObject{{"id", 5}, {"username", "Mia"}}));
    const ChatMessage back = ChatMessage::fromJson(map);
    QCOMPARE(back.id, m.id);
    QCOMPARE(back.senderId, m.senderId);
    QCOMPARE(back.senderName, m.senderName);
    QVERIFY(!back.senderAvatar.has_value());
    QCOMPARE(back.content, m.content);
    QCOMPARE(back.msgType, m.msgType);
    QVERIFY(back.fileUrl == m.fileUrl);
    QVERIFY(back.duration == m.duration);
    QVERIFY(back.replyTo.has_value());
    QCOMPARE(back.replyTo->id, 70);
    QCOMPARE(back.replyTo->senderName, QString("Ben"));
    QVERIFY(back.createdAt.has_value());
    QCOMPARE(*back.createdAt, *m.createdAt);
    QCOMPARE(back.reactions.size(), 1);
    QCOMPARE(back.reactions[0].emoji, QString("❤"));
    QVERIFY(back.reactions[0].mine);
    // The form is stable: writing the message that was read back gives the same object, so
    // repeated saving and loading changes nothing more.
    QCOMPARE(back.toMap(), map);
    // Optional keys stay out when unset.
    const QJsonObject plain = ChatMessage::fromJson(obj(R"({"id":1})")).toMap();
    for (const char* key : {"file_url", "duration", "reply_to", "created_at"})
      QVERIFY2(!plain.contains(key), key);
    // copyWith replaces only the reactions.
    const ChatMessage copy = m.copyWith({});
    // The empty list passed in counts as the new value, not as "keep the old reactions".
    QVERIFY(copy.reactions.isEmpty());
    QCOMPARE(copy.content, m.content);
    QCOMPARE(copy.replyTo->id, 70);
  }

  // Only a single-slash path below the back-end gives a media address.
  void mediaAddresses_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("fileUrl");  // "-": none
    QTest::addColumn<QString>("url");      // empty: none
    QTest::addColumn<bool>("isMedia");
    QTest::newRow("image path") << "image" << "/uploads/a.jpg"
                                << "http://127.0.0.1:8123/uploads/a.jpg" << true;
    // Without the file_url key an image is not media; the last row, with the key there but empty,
    // is media without an address.
    QTest::newRow("no file") << "image" << "-" << "" << false;
    // The address comes from the path alone, whatever the type, while isMedia also looks at the
    // type.
    QTest::newRow("text with file") << "text" << "/uploads/a.jpg"
                                    << "http://127.0.0.1:8123/uploads/a.jpg" << false;
    // Put straight behind the base, the text before the "@" would become user info and
    // evil.example the host. The address is refused, yet isMedia stays true, so a caller must be
    // ready for media without an address.
    QTest::newRow("user info") << "image" << "@evil.example/x" << "" << true;
    // In a relative address two slashes start a host name, so resolving this would leave the
    // back-end.
    QTest::newRow("protocol-relative") << "image" << "//evil.example/x" << "" << true;
    // Browsers read a backslash in a web address as a slash, which makes this the same case as the
    // row above.
    QTest::newRow("backslash") << "video" << "/\\evil.example/x" << "" << true;
    QTest::newRow("full address") << "video" << "https://evil.example/x.mp4" << "" << true;
    QTest::newRow("empty") << "image" << "" << "" << true;
  }
  void mediaAddresses() {
    QFETCH(QString, type);
    QFETCH(QString, fileUrl);
    QFETCH(QString, url);
    QJsonObject json{{"id", 1}, {"msg_type", type}};
    // "-" leaves the key out, which is not the same case as an empty text.
    if (fileUrl != "-") json.insert("file_url", fileUrl);
    const ChatMessage m = ChatMessage::fromJson(json);
    QCOMPARE(m.mediaUrl().value_or(QString()), url);
    QTEST(m.isMedia(), "isMedia");
  }

  void conversations_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("isGroup");
    QTest::addColumn<QString>("ownerId");  // "-": none
    QTest::addColumn<bool>("hasAnnouncement");
    QTest::newRow("direct without user or name") << "{}" << "私聊" << false << "-" << false;
    // An owner_id of 0 is a value, not "none", so ownerId is set and holds 0.
    QTest::newRow("group without name") << R"({"type":"group","owner_id":0})" << "群聊" << true
                                        << "0" << false;
    QTest::newRow("group name") << R"({"type":"group","name":"Desk","announcement":"hi"})"
                                << "Desk" << true << "-" << true;
    // For a direct chat the other user's nickname comes before the conversation's own name "n".
    QTest::newRow("nickname wins")
        << R"({"name":"n","other_user":{"id":2,"username":"u","nickname":"Nick"}})" << "Nick"
        << false << "-" << false;
    // An empty announcement is read as none, just as the empty nickname is passed over.
    QTest::newRow("empty nickname gives user name")
        << R"({"other_user":{"id":2,"username":"u","nickname":""},"announcement":""})" << "u"
        << false << "-" << false;
    // With neither nickname nor user name the conversation's name is next in line; only without
    // that does "私聊" appear, as in the row below.
    QTest::newRow("nameless user gives the name")
        << R"({"name":"Old","other_user":{"id":2},"owner_id":"7"})" << "Old" << false << "7"
        << false;
    QTest::newRow("other user not an object") << R"({"other_user":5,"name":""})" << "私聊"
                                              << false << "-" << false;
  }
  void conversations() {
    QFETCH(QString, json);
    const Conversation c = Conversation::fromJson(obj(json.toUtf8()));
    QTEST(c.displayName(), "displayName");
    QTEST(c.isGroup(), "isGroup");
    QFETCH(QString, ownerId);
    QCOMPARE(c.ownerId ? QString::number(*c.ownerId) : QStringLiteral("-"), ownerId);
    QTEST(c.announcement.has_value(), "hasAnnouncement");
    // No row gives a join_mode, so each one checks the default.
    QCOMPARE(c.joinMode, QString("open"));
  }

  void conversationDetails() {
    // Mixes loose and strict fields: 4.7 is cut to 4 and "3" read as 3, while the flags take only
    // the JSON value true, so "true" and 1 both leave them false.
    const Conversation c = Conversation::fromJson(obj(R"({"id":"9","type":"group",
        "member_count":4.7,"unread_count":"3","pinned":"true","muted":true,"mute_all":1,
        "join_mode":"approval","last_message":{"id":40,"content":"pic","msg_type":"image",
        "is_mine":true,"read":"yes","created_at":"2025-05-01 08:00:00"}})"));
    QCOMPARE(c.id, 9);
    QCOMPARE(c.memberCount, 4);
    QCOMPARE(c.unreadCount, 3);
    QVERIFY(!c.pinned);  // only the value true
    QVERIFY(c.muted);
    QVERIFY(!c.muteAll);
    QCOMPARE(c.joinMode, QString("approval"));
    QVERIFY(c.lastMessage.has_value());
    QVERIFY(c.lastMessage->isMine);
    QVERIFY(!c.lastMessage->read.has_value());  // a text is no read state
    QCOMPARE(c.lastMessage->previewText(), QString("[图片]"));
    // Called without arguments, this copyWith turns the unset read state into true.
    QVERIFY(c.lastMessage->copyWith().read == std::optional<bool>(true));
    // The time without a zone is taken as UTC, as in parseServerTime.
    QCOMPARE(c.lastMessage->createdAt->toString(Qt::ISODate), QString("2025-05-01T08:00:00Z"));
    // Fields not named here are kept, and an unreadCount of 0 counts as given, not as "unchanged".
    // C++20 wants the names in the order in which the struct declares them.
    const Conversation moved = c.copyWith({.memberCount = 2, .name = QString("New"), .unreadCount = 0});
    QCOMPARE(moved.memberCount, 2);
    QCOMPARE(moved.name, QString("New"));
    QCOMPARE(moved.unreadCount, 0);
    QCOMPARE(moved.muted, true);
    QCOMPARE(moved.lastMessage->id, 40);
  }

  void previewTexts_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("preview");
    QTest::newRow("text") << "text" << "hello";
    QTest::newRow("image") << "image" << "[图片]";
    QTest::newRow("video") << "video" << "[视频]";
    QTest::newRow("audio") << "audio" << "[语音]";
    // A type without a label of its own shows the content, so an unknown kind of message does not
    // give an empty preview.
    QTest::newRow("other") << "sticker" << "hello";
  }
  void previewTexts() {
    QFETCH(QString, type);
    const LastMessage m = LastMessage::fromJson(QJsonObject{{"content", "hello"}, {"msg_type", type}});
    QTEST(m.previewText(), "preview");
  }

  void usersAndMembers() {
    // Empty texts for nickname and avatar are read as unset, so displayName() falls back to "ann".
    const ChatUser u = ChatUser::fromJson(obj(R"({"id":"3","username":"ann","nickname":"",
        "avatar_url":""})"));
    QCOMPARE(u.id, 3);
    QVERIFY(!u.nickname.has_value());
    QVERIFY(!u.avatarUrl.has_value());
    QCOMPARE(u.relation, QString("none"));
    QCOMPARE(u.displayName(), QString("ann"));
    const GroupMember plain = GroupMember::fromJson(obj(R"({"id":4,"username":"bo","nickname":"Bo"})"));
    QCOMPARE(plain.role, QString("member"));
    QVERIFY(!plain.isOwner());
    QCOMPARE(plain.displayName(), QString("Bo"));
    // Only "owner" makes an owner; "admin" and the default "member" do not.
    QVERIFY(GroupMember::fromJson(obj(R"({"role":"owner"})")).isOwner());
    QVERIFY(!GroupMember::fromJson(obj(R"({"role":"admin"})")).isOwner());
  }

  void blockedUsers_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("full") << R"({"user_id":8,"username":"eve","nickname":"Eve","avatar_url":null})"
                          << true << "Eve";
    // Null is allowed for the names and gives an empty display name; the failing rows below have
    // the wrong type or no id.
    QTest::newRow("null name and nickname") << R"({"user_id":8,"username":null,"nickname":null})"
                                            << true << "";
    QTest::newRow("empty nickname") << R"({"user_id":8,"username":"eve","nickname":""})" << true
                                    << "eve";
    // The id must be a whole JSON number here: "8", which the other models would read as 8, makes
    // the item fail.
    QTest::newRow("id as text") << R"({"user_id":"8","username":"eve"})" << false << "";
    QTest::newRow("id real") << R"({"user_id":8.5,"username":"eve"})" << false << "";
    QTest::newRow("id missing") << R"({"username":"eve"})" << false << "";
    QTest::newRow("name a number") << R"({"user_id":8,"username":12})" << false << "";
    QTest::newRow("nickname a list") << R"({"user_id":8,"nickname":[]})" << false << "";
    QTest::newRow("avatar a number") << R"({"user_id":8,"avatar_url":1})" << false << "";
    QTest::newRow("not an object") << R"("eve")" << false << "";
  }
  void blockedUsers() {
    QFETCH(QString, json);
    QFETCH(bool, ok);
    const QJsonValue v = val(json.toUtf8());
    // Only DecodeException counts as the expected failure; another exception leaves the slot and
    // fails the run. In rows that must fail, displayName is never compared.
    try {
      const BlockedUser b = BlockedUser::fromJson(v);
      QVERIFY2(ok, "expected a failure");
      QCOMPARE(b.userId, 8);
      QTEST(b.displayName(), "displayName");
    } catch (const DecodeException&) {
      QVERIFY2(!ok, "unexpected failure");
    }
  }

  void callRecords_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("missed");
    QTest::addColumn<bool>("outgoing");
    QTest::addColumn<QString>("peerName");
    QTest::addColumn<bool>("hasCreated");
    // The status "missed" counts as missed even for a call that was made; "rejected" and
    // "canceled" count so only for a received one.
    QTest::newRow("missed") << R"({"status":"missed","direction":"out"})" << true << true << ""
                            << false;
    // created_at is read as milliseconds since 1970; the row "made canceled" gives it as ISO text
    // and gets no time.
    QTest::newRow("answered") << R"({"status":"answered","peer":{"nickname":"Al","username":"al"},
        "created_at":1700000000000})" << false << false << "Al" << true;
    QTest::newRow("received rejected") << R"({"status":"rejected","peer":{"nickname":"","username":"al"}})"
                                       << true << false << "al" << false;
    QTest::newRow("received canceled") << R"({"status":"canceled","direction":"in"})" << true
                                       << false << "" << false;
    QTest::newRow("made rejected") << R"({"status":"rejected","direction":"out"})" << false << true
                                   << "" << false;
    QTest::newRow("made canceled") << R"({"status":"canceled","direction":"out",
        "created_at":"2025-01-01T00:00:00Z"})" << false << true << "" << false;
    // Without a direction the call counts as received, and a received call still ringing is
    // missed.
    QTest::newRow("no direction, ringing") << R"({"status":"ringing"})" << true << false << ""
                                           << false;
  }
  void callRecords() {
    QFETCH(QString, json);
    const CallRecord r = CallRecord::fromJson(obj(json.toUtf8()));
    QTEST(r.isMissed(), "missed");
    QTEST(r.isOutgoing(), "outgoing");
    QTEST(r.peerName, "peerName");
    QTEST(r.created.has_value(), "hasCreated");
    if (r.created) {
      QCOMPARE(r.created->toMSecsSinceEpoch(), 1700000000000ll);
      // Unlike the UTC times of messages, the time of a call is given in local time.
      QCOMPARE(r.created->timeSpec(), Qt::LocalTime);
    }
  }

  void callRecordPeerMustBeAnObject() {
    // Inside a proper peer object reading is lenient again: the id "12" gives 12, and 65.8 seconds
    // are cut to 65.
    const CallRecord r = CallRecord::fromJson(obj(R"({"peer":{"id":"12"},"duration_sec":65.8})"));
    QCOMPARE(r.peerId, 12);
    QCOMPARE(r.durationSec, 65);
    // A message with a text for its sender is still read, but a peer that is there and is no
    // object throws.
    QVERIFY_THROWS_EXCEPTION(DecodeException, CallRecord::fromJson(obj(R"({"peer":"bob"})")));
  }
};

QTEST_MAIN(TestChatModels)
#include "test_chat_models.moc"
