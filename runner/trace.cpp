/*
 * Writes a battle as JSON lines: one object per state, per fault and for the ranking. Each public
 * method clears the shared line_, builds a whole object in it with the append helpers and hands it
 * to flushLine, so a line goes out in one call. Write errors do not interrupt the battle; they
 * clear ok_, which stays false for the caller to check at the end.
 */
#include "runner/trace.h"

#include <cstring>

#include "runner/json_text.h"

namespace quarvex {

namespace {

// The ranking line has at least the eight entries of the program's ranking
// window, free ones included, and every named entry beyond them.
constexpr int kRankingShown = 8;

// Reinterprets the bits, it does not convert the number: 0x3F800000 becomes 1.0. memcpy does this
// without breaking the aliasing rules a pointer cast would.
float asFloat(uint32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// "received": the 13 senses as floats; "wrote": fwd, back, strafep and
// strafem as ints, turnp and turnm as floats, newcol and act as ints.
void appendMindWords(std::string& out, const TFrame::TMindWords& words) {
    // Starts with a comma because it continues the robot's object, which already has fields.
    out += ",\"received\":[";
    for (size_t w = 0; w < words.senses.size(); ++w) {
        if (w) out += ',';
        appendFloat(out, asFloat(words.senses[w]));
    }
    out += "],\"wrote\":[";
    for (size_t w = 0; w < words.wrote.size(); ++w) {
        if (w) out += ',';
        // Words 4 and 5 are turnp and turnm; a change in the order of the words must be followed
        // here. The others are read as signed, so 0xFFFFFFFF prints as -1.
        const bool isFloat = w == 4 || w == 5;
        if (isFloat)
            appendFloat(out, asFloat(words.wrote[w]));
        else
            appendInt(out, static_cast<int32_t>(words.wrote[w]));
    }
    out += ']';
}

// "debug": what the mind drew and wrote for its author this tick, in arena
// pixels: ["line", x1, y1, x2, y2, colour] and ["circle", x, y, radius,
// colour] in the order drawn, its text, and the calls dropped.
void appendDrawing(std::string& out, const TMindDrawing& drawing) {
    out += ",\"debug\":{\"shapes\":[";
    for (size_t s = 0; s < drawing.shapes.size(); ++s) {
        const TDebugShape& shape = drawing.shapes[s];
        if (s) out += ',';
        const bool line = shape.kind == TShapeKind::line;
        out += line ? "[\"line\"," : "[\"circle\",";
        appendFloat(out, shape.x1);
        out += ',';
        appendFloat(out, shape.y1);
        out += ',';
        // For a circle x2 holds the radius, and y2 is left out, so a circle has five elements and
        // a line six.
        appendFloat(out, shape.x2);
        out += ',';
        if (line) {
            appendFloat(out, shape.y2);
            out += ',';
        }
        appendInt(out, shape.colour);
        out += ']';
    }
    out += "],\"text\":";
    appendString(out, drawing.text);
    out += ",\"dropped\":";
    appendInt(out, static_cast<int64_t>(drawing.dropped));
    out += '}';
}

// mind and drawing may be null; their fields are then missing from the object rather than empty,
// and a reader must allow for that.
void appendRobot(std::string& out, int slot, const TRobot& r, const TFrame::TMindWords* mind,
                 const TMindDrawing* drawing) {
    const TBrain& b = r.brain;
    out += "{\"slot\":";
    appendInt(out, slot);
    out += ",\"name\":";
    appendString(out, r.name);
    out += ",\"colour\":";
    appendInt(out, r.colour);
    out += ",\"src\":";
    // The flags src and recharging are written as 1 or 0, unlike "ended", which is a JSON true or
    // false.
    appendInt(out, r.src ? 1 : 0);
    out += ",\"recharging\":";
    appendInt(out, r.recharging ? 1 : 0);
    const std::pair<const char*, float> hostFloats[] = {
        {"energy", r.energy},
        {"charge", r.charge},
        {"x", r.x},
        {"y", r.y},
        {"heading", r.heading},
        {"cosdir", r.cosdir},
        {"sindir", r.sindir},
        {"bestd2", r.bestd2},
        {"pendhitby", r.pendhitby},
        {"pendhit", r.pendhit},
        {"pendear", r.pendear},
    };
    for (const auto& [key, value] : hostFloats) {
        out += ",\"";
        out += key;
        out += "\":";
        appendFloat(out, value);
    }
    // Readers find a sense by its position, so the order is part of the format, and the count must
    // agree with the 13 of the loop below.
    const float senses[] = {b.nrg,   b.vel, b.senang, b.sencol, b.hitby, b.sendist, b.col,
                            b.senid, b.hit, b.sennrg, b.sensrc, b.ear,   b.dir};
    out += ",\"senses\":[";
    for (int w = 0; w < 13; ++w) {
        if (w) out += ',';
        appendFloat(out, senses[w]);
    }
    // The same order as "wrote", so the two can be compared element by element: four ints, two
    // floats, two ints.
    out += "],\"commands\":[";
    appendInt(out, b.fwd);
    out += ',';
    appendInt(out, b.back);
    out += ',';
    appendInt(out, b.strafep);
    out += ',';
    appendInt(out, b.strafem);
    out += ',';
    appendFloat(out, b.turnp);
    out += ',';
    appendFloat(out, b.turnm);
    out += ',';
    appendInt(out, b.newcol);
    out += ',';
    appendInt(out, b.act);
    out += ']';
    if (mind) appendMindWords(out, *mind);
    if (drawing) appendDrawing(out, *drawing);
    out += '}';
}

}  // namespace

// tick is null when the state does not follow a tick of the minds; no robot then gets "received",
// "wrote" or "debug".
void TTrace::writeState(const TWorld& world, bool ended, const TFrame* tick) {
    line_.clear();
    const int count = robotCount(world);
    line_ += "{\"cycle\":";
    appendInt(line_, world.cycle);
    line_ += ",\"count\":";
    appendInt(line_, count);
    line_ += ",\"ended\":";
    line_ += ended ? "true" : "false";
    line_ += ",\"robots\":[";
    for (int i = 0; i < count; ++i) {
        if (i) line_ += ',';
        const TRobot& r = world.robots[i];
        // Nobody is removed after the minds: the tick's slots are the table's.
        const bool thought = tick && !r.src && size_t(i) < tick->minds.size();
        // The slot indexes robots, minds and drawings alike. With 5 robots and 3 entries in minds,
        // slots 3 and 4 are written without mind words, as is any robot with src set.
        appendRobot(line_, i, r, thought ? &tick->minds[size_t(i)] : nullptr, tick ? tick->drawings.find(i) : nullptr);
    }
    line_ += "]}\n";
    flushLine();
}

void TTrace::writeRanking(const TClassifica& ranked, const std::array<int, kKinds>& alive) {
    line_.clear();
    line_ += "{\"ranking\":[";
    // Ends after the last named kind, but never below eight: with the last name at index 10,
    // eleven entries are written, free ones between included.
    int shown = kRankingShown;
    for (int k = kRankingShown; k < kKinds; ++k)
        if (!ranked.kind[k].empty()) shown = k + 1;
    for (int k = 0; k < shown; ++k) {
        if (k) line_ += ',';
        line_ += "{\"kind\":";
        appendString(line_, ranked.kind[k]);
        line_ += ",\"lastdeath\":";
        appendInt(line_, ranked.lastdeath[k]);
        line_ += ",\"alive\":";
        appendInt(line_, alive[k]);
        line_ += '}';
    }
    line_ += "]}\n";
    flushLine();
    // Pushes out the buffered lines, so that an error hidden until now reaches ok_.
    if (std::fflush(out_) != 0) ok_ = false;
}

void TTrace::writeFault(const TMindFault& fault) {
    line_.clear();
    line_ += "{\"fault\":{\"plugin\":";
    appendString(line_, fault.plugin);
    line_ += ",\"cycle\":";
    appendInt(line_, fault.cycle);
    line_ += ",\"slot\":";
    appendInt(line_, fault.slot);
    line_ += ",\"cause\":";
    appendString(line_, fault.cause);
    // The key is present only when there is a report to show.
    if (!fault.workerReport.empty()) {
        line_ += ",\"worker_report\":";
        appendString(line_, fault.workerReport);
    }
    line_ += "}}\n";
    flushLine();
}

void TTrace::flushLine() {
    // A short write is only noted. As the stream is buffered, success here does not mean the line
    // has reached the file; that shows at a flush or on closing.
    if (std::fwrite(line_.data(), 1, line_.size(), out_) != line_.size()) ok_ = false;
}

}  // namespace quarvex
