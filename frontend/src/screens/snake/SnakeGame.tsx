import { createSignal, onMount } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { useScope } from "../../core/scope";
import { readSnakeHighscore, writeSnakeHighscore } from "../../core/storage";
import {
  BOARD_PX,
  CELL_PX,
  keyDirection,
  openingState,
  randomFood,
  restartState,
  steer,
  tick,
  TICK_MS,
  type SnakeState,
} from "./rules";

const STYLE = `
.snake-screen{display:flex;flex-direction:column;align-items:center;justify-content:center;overflow:hidden;
  background:var(--zinc-950);color:var(--zinc-200);font-family:Inter,"Segoe UI",sans-serif}
.snake-header{display:flex;align-items:center;gap:24px;margin-bottom:16px}
.snake-title{font-size:1.4rem;font-weight:700;color:var(--green-500);text-shadow:0 0 15px var(--green-500-a50)}
.snake-scores{display:flex;gap:20px;font-size:.9rem;color:var(--zinc-400)}
.snake-scores b.score{color:var(--white)}
.snake-scores b.best{color:var(--amber-400)}
.snake-board{width:${BOARD_PX}px;height:${BOARD_PX}px;border:1px solid var(--zinc-800);border-radius:8px;
  box-shadow:0 0 40px var(--black-a50)}
.snake-hint{margin-top:16px;font-size:.8rem;color:var(--zinc-600)}
`;

// A canvas reads no var(): its colours are taken from the palette at each drawing.
function paletteColour(name: string): string {
  return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

function draw(ctx: CanvasRenderingContext2D, game: SnakeState) {
  ctx.shadowBlur = 0;
  ctx.fillStyle = paletteColour("--neutral-950");
  ctx.fillRect(0, 0, BOARD_PX, BOARD_PX);

  ctx.strokeStyle = paletteColour("--white-a3");
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let p = 0; p <= BOARD_PX; p += CELL_PX) {
    ctx.moveTo(p, 0);
    ctx.lineTo(p, BOARD_PX);
    ctx.moveTo(0, p);
    ctx.lineTo(BOARD_PX, p);
  }
  ctx.stroke();

  if (game.food) {
    ctx.fillStyle = ctx.shadowColor = paletteColour("--red-500");
    ctx.shadowBlur = 10;
    ctx.beginPath();
    ctx.arc(game.food.col * CELL_PX + CELL_PX / 2, game.food.row * CELL_PX + CELL_PX / 2, 8, 0, Math.PI * 2);
    ctx.fill();
  }

  game.body.forEach((cell, i) => {
    const x = cell.col * CELL_PX;
    const y = cell.row * CELL_PX;
    if (i === 0) {
      ctx.fillStyle = ctx.shadowColor = paletteColour("--green-500");
      ctx.shadowBlur = 8;
      ctx.fillRect(x + 1, y + 1, CELL_PX - 2, CELL_PX - 2);
    } else {
      ctx.fillStyle = paletteColour("--green-600");
      ctx.shadowBlur = 0;
      ctx.fillRect(x + 2, y + 2, CELL_PX - 4, CELL_PX - 4);
    }
  });
  ctx.shadowBlur = 0;

  if (game.over) {
    const mid = BOARD_PX / 2;
    ctx.fillStyle = paletteColour("--black-a70");
    ctx.fillRect(0, 0, BOARD_PX, BOARD_PX);
    ctx.textAlign = "center";
    ctx.fillStyle = paletteColour("--white");
    ctx.font = "bold 28px Inter, sans-serif";
    ctx.fillText("Game Over", mid, mid - 20);
    ctx.fillStyle = paletteColour("--text-secondary");
    ctx.font = "16px Inter, sans-serif";
    ctx.fillText(`Puntuacion: ${game.score}`, mid, mid + 15);
    ctx.fillText("Presiona ESPACIO para reiniciar", mid, mid + 45);
  }
}

export default function SnakeGame() {
  const navigate = useNavigate();
  const scope = useScope();
  let game = openingState();
  const [score, setScore] = createSignal(0);
  const [best, setBest] = createSignal(readSnakeHighscore());
  const [over, setOver] = createSignal(false);
  let canvas!: HTMLCanvasElement;

  const update = (next: SnakeState) => {
    const endsNow = game.running && !next.running;
    game = next;
    setScore(game.score);
    setOver(game.over);
    if (endsNow && game.score > best()) {
      setBest(game.score);
      writeSnakeHighscore(game.score);
    }
  };

  onMount(() => {
    scope.onWindow("keydown", (e) => {
      if (e.key === "Escape") {
        navigate("/");
        return;
      }
      // The game's keys are its own: a focused button (the title bar's)
      // is not pressed by them, nor is the page scrolled.
      if (e.key === " ") {
        e.preventDefault();
        if (game.over) update(restartState((body) => randomFood(body)));
        return;
      }
      const to = keyDirection(e.key);
      if (!to) return;
      e.preventDefault();
      if (game.running) game = steer(game, to);
    });
    scope.setInterval(() => update(tick(game, (body) => randomFood(body))), TICK_MS);

    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    let frame = 0;
    const loop = () => {
      draw(ctx, game);
      frame = requestAnimationFrame(loop);
    };
    frame = requestAnimationFrame(loop);
    scope.onDispose(() => cancelAnimationFrame(frame));
  });

  return (
    <div class="snake-screen" data-screen="SnakeGame" data-over={over() ? "true" : "false"}>
      <style>{STYLE}</style>
      <div class="snake-header">
        <span class="snake-title">Snake</span>
        <div class="snake-scores">
          <span>
            Puntos: <b class="score">{score()}</b>
          </span>
          <span>
            Record: <b class="best">{best()}</b>
          </span>
        </div>
      </div>
      <canvas ref={canvas} class="snake-board" width={BOARD_PX} height={BOARD_PX} />
      <div class="snake-hint">Flechas / WASD para mover • ESC para volver</div>
    </div>
  );
}
