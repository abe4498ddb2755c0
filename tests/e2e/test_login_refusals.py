"""Refused logins from outside: each refusal's plain box captioned
"Plinkerdrome" with its text, after which the client ends; and the repeated
login, whose Yes logs in again with the force flag and whose No ends."""
import unittest

from logintest import LOGIN, LoginCase

class LoginRefusals(LoginCase):
    def boxes(self):
        return [e[1:] for e in self.events() if e[0] == "box"]

    def test_each_refusal_shows_its_text_and_ends_the_client(self):
        cases = [
            ("1", "PANEL_WRONG_VERSION"),
            ("3", "PANEL_FOUND_NOT_ID"),
            ("4", None),
            ("5", "PANEL_WRONG_PASSWORD"),
            ("12", "PANEL_DB_ERROR"),
            ("13,key=PANEL_WRONG_CAR_DATA", "PANEL_WRONG_CAR_DATA"),
            ("99", None),
        ]
        for arg, key in cases:
            with self.subTest(refusal=arg):
                # A fresh game directory, server and trace for each refusal.
                self.tearDown()
                self.setUp()
                self.start("login-refused:" + arg)
                text = self.text(key) if key else ""
                self.assertEqual(self.wait_exit(), 0)
                self.assertEqual(self.boxes(), [["ok", "Plinkerdrome", text]])
                self.assertEqual(self.events()[-1], ["exit", "0"])
                self.assertNotIn(["page", "2"], self.events())
                self.assertEqual([n for n, _ in self.requests()], ["LoginRequest"])

    def test_repeated_login_yes_logs_in_again_with_force(self):
        self.start("login-repeated", answers="yes")
        self.wait_for_page(2)
        self.assertEqual(self.boxes(), [["yesno", "Plinkerdrome", self.text("PANEL_REPETITION_USER")]])
        requests = self.requests()
        self.assertEqual(requests[0], ("LoginRequest", LOGIN + b"\x00"))
        self.assertEqual(requests[1], ("LoginRequest", LOGIN + b"\x01"))
        self.assertEqual([n for n, _ in requests].count("LoginRequest"), 2)
        self.assertEqual([n for n, _ in requests][-1], "ChannelListRequest")
        self.assertIsNone(self.proc.poll())

    def test_repeated_login_no_ends_the_client(self):
        self.start("login-repeated", answers="no")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.boxes(), [["yesno", "Plinkerdrome", self.text("PANEL_REPETITION_USER")],
                                        ["ok", "Plinkerdrome", self.text("PANEL_MAINTAIN_EXISTUSER")]])
        self.assertEqual([n for n, _ in self.requests()], ["LoginRequest"])
        self.assertEqual(self.events()[-1], ["exit", "0"])


if __name__ == "__main__":
    unittest.main()
