"""Refused logins from outside: each refusal's plain box captioned
"Plinkerdrome" with its text, after which the client ends; and the repeated
login, whose Yes logs in again with the force flag and whose No ends."""
import unittest

from logintest import LOGIN, LoginCase

REPEATED = "You are already logged in. Log in here anyway?"


class LoginRefusals(LoginCase):
    def boxes(self):
        return [e[1:] for e in self.events() if e[0] == "box"]

    def test_each_refusal_shows_its_text_and_ends_the_client(self):
        cases = [
            ("1", "This game version is out of date. Please run the launcher."),
            ("3", "No player with that id is online."),
            ("4", ""),
            ("5", "The password is wrong."),
            ("12", "The login server has a database problem."),
            ("13,key=PANEL_WRONG_CAR_DATA", "Your car data is wrong. The game will close."),
            ("99", ""),
        ]
        for arg, text in cases:
            with self.subTest(refusal=arg):
                # A fresh game directory, server and trace for each refusal.
                self.tearDown()
                self.setUp()
                self.start("login-refused:" + arg)
                self.assertEqual(self.wait_exit(), 0)
                self.assertEqual(self.boxes(), [["ok", "Plinkerdrome", text]])
                self.assertEqual(self.events()[-1], ["exit", "0"])
                self.assertNotIn(["page", "2"], self.events())
                self.assertEqual([n for n, _ in self.requests()], ["LoginRequest"])

    def test_repeated_login_yes_logs_in_again_with_force(self):
        self.start("login-repeated", answers="yes")
        self.wait_for_page(2)
        self.assertEqual(self.boxes(), [["yesno", "Plinkerdrome", REPEATED]])
        requests = self.requests()
        self.assertEqual(requests[0], ("LoginRequest", LOGIN + b"\x00"))
        self.assertEqual(requests[1], ("LoginRequest", LOGIN + b"\x01"))
        self.assertEqual([n for n, _ in requests].count("LoginRequest"), 2)
        self.assertEqual([n for n, _ in requests][-1], "ChannelListRequest")
        self.assertIsNone(self.proc.poll())

    def test_repeated_login_no_ends_the_client(self):
        self.start("login-repeated", answers="no")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.boxes(), [["yesno", "Plinkerdrome", REPEATED],
                                        ["ok", "Plinkerdrome", "You are already logged in elsewhere."]])
        self.assertEqual([n for n, _ in self.requests()], ["LoginRequest"])
        self.assertEqual(self.events()[-1], ["exit", "0"])


if __name__ == "__main__":
    unittest.main()
