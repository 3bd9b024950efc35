/*
 * Builds well-formed server replies as ordered JSON, for the record tests to parse, spoil or
 * compare with what the models write back. listing(), editing(), topics() and users() each pass
 * their payload through envelope(), which adds the common outer keys. The order of the keys here
 * is the order the round-trip tests expect, so moving one breaks them. Each call returns a fresh
 * value that a test may change freely.
 */
#include "ContentReplyFixtures.h"

#include <QtGlobal>

namespace contentreplies {

Json listedPost(qint64 id)
{
    Json post = Json::parse(R"({
      "attach_picture":[{"compressed_img_url":"https://b/c1.jpg","entrance_content_id":0,"original_content_id":0,
        "id":9001,"img_access_id":0,"is_bought":false,"name":"c1.jpg","single_img_price":12,"url":"https://b/o1.jpg",
        "size":2048,"pin_id":0,"is_pinned":false,"user_id":10001}],
      "content":"清晨 #西湖 @林小姐{{{20001}}}","cover_url":"https://b/c1.jpg","group_img_price":300,"id":0,
      "my_favorite_info":{"id":0,"is_favorited":false},"my_like_info":{"id":4,"is_liked":true},
      "num_likes":3,"num_favorites":2,"num_forwards":1,"num_comments":0,"num_views":12345,"num_reads":77,
      "photo_location_info":{"city":"杭州市","country":"中国","district":"西湖区","id":238,"latitude":"30.25",
        "location_desc":"西湖","longitude":"120.13"},
      "post_location_info":{"city":"杭州市","country":"中国","district":"西湖区","id":238},
      "single_img_price":12,"title":"西湖晨雾","updatetime":1718000000,
      "user_info":{"avatar_url":"https://b/a.png","id":10001,"name":"沙盒","my_follow_id":0,"is_my_follow":false,
        "follow_me_id":0,"is_follow_me":false},
      "status":0,"type":2})");
    // Assigning to a key that exists keeps its place in the order. listedPost(5001) puts 5001 here
    // and in the picture's two content ids, while the picture's own id stays 9001.
    post["id"] = id;
    post["attach_picture"][0]["entrance_content_id"] = id;
    post["attach_picture"][0]["original_content_id"] = id;
    return post;
}

Json envelope(const Json& data)
{
    Json j = Json::object();
    j["code"] = 0;
    j["data"] = data;
    j["exdata"] = nullptr;
    j["message"] = "success";
    j["time"] = 1718000001;
    j["token"] = "tok";
    return j;
}

// Two posts, so that a test can spoil the second alone and still have a good first one.
Json listing() { return envelope(Json::array({ listedPost(5001), listedPost(5002) })); }

Json editing()
{
    // Here data is a single object, while the other replies carry a list.
    return envelope(Json::parse(R"({"attach_picture":[{"compressed_img_url":"https://b/c.jpg","url":"https://b/o.jpg",
      "size":300}],"content":"正文","cover_url":"https://b/c.jpg","id":5001,"photo_location_desc":"西湖",
      "photo_location_id":238,"title":"标题","user_id":10001,"single_img_price":5,"group_img_price":50,
      "role_code":1})"));
}

Json topics() { return envelope(Json::parse(R"([{"id":1,"num_views":980,"topic":"西湖"}])")); }

Json users()
{
    return envelope(Json::parse(R"([{"accum_sell":3,"avatar_url":"https://b/u.png","follow_me_id":0,"id":20001,
      "intro":"摄影","is_follow_me":false,"is_my_follow":true,"my_follow_id":8,"name":"林小姐","num_contents":4,
      "num_follows":9,"num_fans":120,"follow_me_updatetime":0,"my_follow_updatetime":1717000000}])"));
}

} // namespace contentreplies
