"""The login road from outside: the requests the client sends, byte for byte
and in order, from the login to the channel-list page, and the paging of the
owned parts (pages of 150) and emoticons (pages of 200)."""
import unittest

from logintest import LOGIN, LoginCase

# Emoticon ids that the staged tree's info file knows, repeated as needed.
KNOWN_EMOTICONS = [1, 2, 3, 11, 12]


def emoticon_ids(n):
    return "+".join(str(KNOWN_EMOTICONS[i % len(KNOWN_EMOTICONS)]) for i in range(n))


class LoginRoad(LoginCase):
    def road(self, scenario):
        self.start(scenario)
        self.wait_for_page(2)
        self.assertIsNone(self.proc.poll(), "the client ended on the channel list")
        return self.requests()

    def test_the_whole_chain_ends_on_the_channel_list(self):
        requests = self.road("login:value=7,parts=3,part_types=1,emoticons=2")
        self.assertEqual(requests, [
            ("LoginRequest", LOGIN + b"\x00"),
            ("CarListRequest", b""),
            ("PartsListRequest", b"\x00\x00"),
            ("EmoticonListRequest", b"\x00\x00"),
            ("EnterChannelListRequest", b""),
            # The value of EnterChannelListResult goes back.
            ("ChannelListRequest", b"\x00\x07"),
        ])
        events = [e for e in self.events() if e[0] in ("page", "box", "popup")]
        self.assertEqual(events, [["page", "0"], ["page", "2"]])

    def test_parts_page_of_149_ends_the_parts(self):
        requests = self.road("login:parts=149,part_types=1,emoticons=1")
        self.assertEqual([p for n, p in requests if n == "PartsListRequest"], [b"\x00\x00"])

    def test_parts_page_of_150_asks_for_the_next(self):
        requests = self.road("login:parts=150,part_types=1,emoticons=1")
        # The next page starts at the parts stored so far; the second page is empty.
        self.assertEqual([p for n, p in requests if n == "PartsListRequest"], [b"\x00\x00", b"\x96\x00"])
        names = [n for n, _ in requests]
        self.assertEqual(names.index("EmoticonListRequest"), names.index("PartsListRequest") + 2)

    def test_parts_pages_run_until_a_short_one(self):
        requests = self.road("login:parts=320,part_types=1,emoticons=1")
        self.assertEqual([p for n, p in requests if n == "PartsListRequest"],
                         [b"\x00\x00", b"\x96\x00", b"\x2c\x01"])

    def test_emoticon_page_of_199_ends_the_emoticons(self):
        requests = self.road("login:parts=1,part_types=1,emoticon_ids=" + emoticon_ids(199))
        self.assertEqual([p for n, p in requests if n == "EmoticonListRequest"], [b"\x00\x00"])

    def test_emoticon_page_of_200_asks_for_the_next(self):
        requests = self.road("login:parts=1,part_types=1,emoticon_ids=" + emoticon_ids(230))
        self.assertEqual([p for n, p in requests if n == "EmoticonListRequest"], [b"\x00\x00", b"\xc8\x00"])
        names = [n for n, _ in requests]
        self.assertEqual(names[-3:], ["EmoticonListRequest", "EnterChannelListRequest", "ChannelListRequest"])

    def test_no_car_goes_to_the_first_car_page(self):
        self.start("first-car")
        self.wait_for_page(1)
        self.assertEqual([n for n, _ in self.requests()], ["LoginRequest", "CarListRequest"])
        self.assertIsNone(self.proc.poll())


if __name__ == "__main__":
    unittest.main()
