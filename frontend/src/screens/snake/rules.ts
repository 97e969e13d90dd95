// The snake's rules as pure functions of the game state, so every tick can
// be checked without a canvas or a timer.

export const BOARD_CELLS = 20;
export const CELL_PX = 20;
export const BOARD_PX = BOARD_CELLS * CELL_PX;
export const TICK_MS = 100;

export type Direction = "up" | "down" | "left" | "right";

export interface Cell {
  col: number;
  row: number;
}

export interface SnakeState {
  /** Occupied cells, head first. */
  body: Cell[];
  /** Direction of the last move. */
  direction: Direction;
  /** Direction the next tick uses. */
  nextDirection: Direction;
  /** None only when the body covers the whole board. */
  food: Cell | null;
  running: boolean;
  over: boolean;
  score: number;
}

/** Finds a free cell for the food, or null when none is left. */
export type FoodPicker = (body: readonly Cell[]) => Cell | null;

const START: Cell = { col: 10, row: 10 };
const FIRST_FOOD: Cell = { col: 15, row: 10 };

const OPPOSITE: Record<Direction, Direction> = { up: "down", down: "up", left: "right", right: "left" };
const MOVE: Record<Direction, Cell> = {
  up: { col: 0, row: -1 },
  down: { col: 0, row: 1 },
  left: { col: -1, row: 0 },
  right: { col: 1, row: 0 },
};

const same = (a: Cell, b: Cell) => a.col === b.col && a.row === b.row;

function freshRun(food: Cell | null): SnakeState {
  return {
    body: [{ ...START }],
    direction: "right",
    nextDirection: "right",
    food,
    running: true,
    over: false,
    score: 0,
  };
}

/** The state of a newly opened screen. */
export function openingState(): SnakeState {
  return freshRun({ ...FIRST_FOOD });
}

/** A new run after a death; its food is placed at random. */
export function restartState(pick: FoodPicker): SnakeState {
  return freshRun(pick([START]));
}

/** Uniform pick over the board, again while the cell is taken. */
export function randomFood(body: readonly Cell[], random: () => number = Math.random): Cell | null {
  if (body.length >= BOARD_CELLS * BOARD_CELLS) return null;
  for (;;) {
    const cell = { col: Math.floor(random() * BOARD_CELLS), row: Math.floor(random() * BOARD_CELLS) };
    if (!body.some((b) => same(b, cell))) return cell;
  }
}

/** The direction a key steers to; only these keys steer (lower-case letters only). */
export function keyDirection(key: string): Direction | null {
  switch (key) {
    case "ArrowUp":
    case "w":
      return "up";
    case "ArrowDown":
    case "s":
      return "down";
    case "ArrowLeft":
    case "a":
      return "left";
    case "ArrowRight":
    case "d":
      return "right";
    default:
      return null;
  }
}

/** Takes a direction for the next tick unless it reverses the last move. */
export function steer(state: SnakeState, to: Direction): SnakeState {
  if (to === OPPOSITE[state.direction]) return state;
  return { ...state, nextDirection: to };
}

function ended(state: SnakeState, direction: Direction): SnakeState {
  return { ...state, direction, running: false, over: true };
}

/** One tick. A run also ends when the body fills the board, since no food fits. */
export function tick(state: SnakeState, pick: FoodPicker): SnakeState {
  if (!state.running) return state;
  const direction = state.nextDirection;
  const head = state.body[0];
  const next = { col: head.col + MOVE[direction].col, row: head.row + MOVE[direction].row };
  if (next.col < 0 || next.row < 0 || next.col >= BOARD_CELLS || next.row >= BOARD_CELLS) {
    return ended(state, direction);
  }
  // The tail's cell counts although the tail would leave it in this tick.
  if (state.body.some((c) => same(c, next))) return ended(state, direction);

  const eats = state.food !== null && same(next, state.food);
  const body = eats ? [next, ...state.body] : [next, ...state.body.slice(0, -1)];
  if (!eats) return { ...state, body, direction };
  const food = pick(body);
  const grown = { ...state, body, direction, food, score: state.score + 1 };
  return food === null ? ended(grown, direction) : grown;
}
