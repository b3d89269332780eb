#!/usr/bin/env python3
"""SOAP stand-ins of the trading parties' services on 127.0.0.1, Python's standard
library only: Markedskraft's planning service at /mk (HTTP basic login, answered with
acknowledgement documents) and Energi Danmark's PBA producer service at /pba (WS-Security
user-name token and timestamp checked, answers from the test's configuration).

--config FILE   JSON re-read on every request: {"mk": {"user", "password", "reason",
                "fault"}, "pba": {"user", "password", "answers": {operation: {"result":
                xml, "nil": true, "fault": text, "detail": kind} or {"days": {day: that}}}}}
--record FILE   one JSON line per request: service, path, action, body, problems
Prints "PORT <n>" once it listens.
"""
import argparse
import base64
import datetime
import http.server
import json
import re
import ssl
import sys
import xml.etree.ElementTree as ET

SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
MK_SERVICE = "http://mkplanner.markedskraft.dk/webservices"
MK_DOC = "https://mkplanner.markedskraft.dk/webservices"
HDR = "un:unece:260:data:EEM-DK_MessageHeader:v13"
BID = "un:unece:260:data:EEM-DK_BidDocument:v13"
SCHED = "un:unece:260:data:EEM-DK_OperationalScheduleDocument:v13"
ACK = "un:unece:260:data:EEM-DK_AcknowledgementDocument:v13"
PBA = "http://pba.energidanmark.dk/ProducerService/"
DC = "http://schemas.datacontract.org/2004/07/ExternalServiceLibrary.Services"
WSSE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
WSU = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"
PASSWORD_TEXT = ("http://docs.oasis-open.org/wss/2004/01/"
                 "oasis-200401-wss-username-token-profile-1.0#PasswordText")

ARGS = None


def q(ns, name):
    return "{%s}%s" % (ns, name)


def config():
    with open(ARGS.config, encoding="utf-8") as f:
        return json.load(f)


def record(entry):
    with open(ARGS.record, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def parse_time(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


def envelope(body_xml):
    return ('<?xml version="1.0" encoding="utf-8"?><s:Envelope xmlns:s="%s"><s:Body>%s</s:Body></s:Envelope>'
            % (SOAP, body_xml)).encode("utf-8")


def fault(text, detail=None):
    d = ""
    if detail:
        d = '<detail><%s xmlns="%s"><ErrorMessage>%s</ErrorMessage></%s></detail>' % (detail, DC, text, detail)
    return envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>%s</faultstring>%s</s:Fault>" % (text, d))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        # Sent once the request is recorded, so a client that has its answer finds the record.
        self.pending = (status, body, headers)

    def send_pending(self):
        status, body, headers = self.pending
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        text = raw.decode("utf-8", errors="replace")
        action = self.headers.get("SOAPAction", "").strip('"')
        self.pending = (500, fault("the stand-in failed"), ())
        entry = {"path": self.path, "action": action, "body": text, "problems": []}
        try:
            if self.path == "/mk":
                entry["service"] = "mk"
                self.mk(text, action, entry)
            elif self.path == "/pba":
                entry["service"] = "pba"
                self.pba(text, action, entry)
            else:
                entry["problems"].append("unknown path")
                self.answer(404, b"")
        finally:
            record(entry)
        self.send_pending()

    # ---- Markedskraft ----
    def mk(self, text, action, entry):
        cfg = config().get("mk", {})
        auth = self.headers.get("Authorization", "")
        want = "Basic " + base64.b64encode(("%s:%s" % (cfg.get("user", ""), cfg.get("password", ""))).encode()).decode()
        if auth != want:
            entry["problems"].append("login refused")
            self.answer(401, b"", [("WWW-Authenticate", 'Basic realm="mk"')])
            return
        root = ET.fromstring(text.encode("utf-8"))
        body = root.find(q(SOAP, "Body"))
        if root.tag != q(SOAP, "Envelope") or body is None or len(body) != 1:
            entry["problems"].append("no envelope with one body element")
        doc = body[0]
        kinds = {q(MK_DOC, "FrequencyPlanDocument"): "FrequencyPlanSend",
                 q(MK_DOC, "ManualPlanDocument"): "ManualPlanSend",
                 q(SCHED, "OperationalScheduleDocument"): "ProductionPlanSend"}
        op = kinds.get(doc.tag)
        entry["operation"] = op
        if op is None:
            entry["problems"].append("unexpected document " + doc.tag)
        elif action != "#" + op:
            entry["problems"].append("SOAPAction %s for %s" % (action, op))
        if op in ("FrequencyPlanSend", "ManualPlanSend"):
            bid = doc.find(q(BID, "BidDocument"))
            if bid is None or bid.find(q(HDR, "MessageHeader")) is None:
                entry["problems"].append("bid document or its header missing")
            else:
                msg = bid.find(q(BID, "BidMessage"))
                entry["bid"] = msg.find(q(BID, "BidIdentification")).get("v")
        elif op:
            if doc.find(q(HDR, "MessageHeader")) is None:
                entry["problems"].append("schedule header missing")
        for el in doc.iter():
            for name in el.attrib:
                if name.startswith("{"):
                    entry["problems"].append("qualified attribute " + name)
        if "fault" in cfg:
            self.answer(500, fault(cfg["fault"]))
            return
        reason = cfg.get("reason", "Message fully accepted")
        ack = ('<AcknowledgementDocument xmlns="%s"><MessageHeader xmlns="%s"><DocumentIdentification v="ack"/>'
               '</MessageHeader><Acknowledgement><ReceivingDocumentIdentification v="x"/>'
               '<ReceivingDocumentVersion v="1"/><ReceivingDocumentType v="Z01"/><Reason>'
               '<ReasonCode v="A01"/><ReasonText v="%s"/></Reason></Acknowledgement></AcknowledgementDocument>'
               % (ACK, HDR, reason))
        self.answer(200, envelope(ack))

    # ---- Energi Danmark ----
    def pba(self, text, action, entry):
        cfg = config().get("pba", {})
        problems = entry["problems"]
        if not text.startswith("<SOAP-ENV:Envelope "):
            problems.append("something before the envelope")
        lines = text.split("\r\n")
        if len(lines) < 14 or not lines[13].startswith("<SOAP-ENV:Body>"):
            problems.append("the header is not thirteen lines before the body")
        root = ET.fromstring(text.encode("utf-8"))
        sec = root.find("%s/%s" % (q(SOAP, "Header"), q(WSSE, "Security")))
        user = password = None
        if sec is None:
            problems.append("no security header")
        else:
            if sec.get(q(SOAP, "mustUnderstand")) != "1":
                problems.append("mustUnderstand is not 1")
            ts = sec.find(q(WSU, "Timestamp"))
            created = parse_time(ts.find(q(WSU, "Created")).text)
            expires = parse_time(ts.find(q(WSU, "Expires")).text)
            entry["created"] = ts.find(q(WSU, "Created")).text
            if (expires - created).total_seconds() != 300:
                problems.append("expiry is not 300 s after creation")
            now = datetime.datetime.now(datetime.timezone.utc)
            if abs((now - created).total_seconds()) > 120:
                problems.append("creation time is not now")
            token = sec.find(q(WSSE, "UsernameToken"))
            entry["token"] = token.get(q(WSU, "Id"))
            user = token.find(q(WSSE, "Username")).text or ""
            pw = token.find(q(WSSE, "Password"))
            password = pw.text or ""
            if pw.get("Type") != PASSWORD_TEXT:
                problems.append("password type")
        body = root.find(q(SOAP, "Body"))
        call = body[0]
        op = call.tag.split("}")[1] if call.tag.startswith("{" + PBA + "}") else None
        entry["operation"] = op
        if op is None:
            problems.append("operation outside the service namespace: " + call.tag)
            self.answer(500, fault("unknown operation"))
            return
        if action != PBA + "IPBAProducerService/" + op:
            problems.append("SOAPAction " + action)
        if user != cfg.get("user") or password != cfg.get("password"):
            entry["login"] = "refused"
            self.answer(500, fault("An error occurred when verifying security for the message."))
            return
        answer = cfg.get("answers", {}).get(op)
        # The day a call asks for (its dateInLocaltime, also inside its parameters); an
        # answer may hold one per day ("days": {"yyyy-mm-dd": answer}), a day without one nil.
        for el in call.iter():
            if el.tag.split("}")[-1].lower() == "dateinlocaltime" and el.text:
                entry["day"] = el.text
                break
        if answer and "days" in answer:
            answer = answer["days"].get(entry.get("day", "")[:10], {"nil": True})
        if answer and answer.get("fault"):
            self.answer(500, fault(answer["fault"], answer.get("detail")))
            return
        inner = ""
        if answer and answer.get("nil"):
            inner = ('<%sResult xmlns:i="http://www.w3.org/2001/XMLSchema-instance" i:nil="true"/>' % op)
        elif answer and "result" in answer:
            inner = '<%sResult xmlns:d="%s">%s</%sResult>' % (op, DC, answer["result"], op)
        self.answer(200, envelope('<%sResponse xmlns="%s">%s</%sResponse>' % (op, PBA, inner, op)))


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--config", required=True)
    p.add_argument("--record", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    ARGS = p.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if ARGS.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        ctx.load_cert_chain(ARGS.cert, ARGS.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
