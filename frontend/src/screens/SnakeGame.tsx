import Placeholder from "./Placeholder";

export default function SnakeGame() {
  return <Placeholder name="SnakeGame" />;
}
